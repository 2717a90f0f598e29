#include "platform/win32/process_launch.h"

#include <windows.h>

#include <string_view>

#include "platform/win32/wide_text.h"

namespace sorvanelle::platform::win32 {
namespace {

// Quotes one argument so that CommandLineToArgvW and the C runtime's parser
// give it back unchanged: backslashes are literal except in a run that ends
// at a quote, where each one must be doubled and the quote escaped.
void append_argument(std::wstring& line, std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  // The closing quote follows, so a trailing run is doubled too.
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

std::wstring command_line(const std::filesystem::path& program,
                          const std::vector<std::string>& args) {
  // The program name is parsed without escapes (quotes only group), and a
  // Windows path cannot contain a quote, so plain quotes suffice.
  std::wstring line = L"\"" + program.native() + L"\"";
  for (const std::string& argument : args) {
    line += L' ';
    append_argument(line, to_wide(argument));
  }
  return line;
}

std::string drain_pipe(void* pipe) {
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  // Ends with ERROR_BROKEN_PIPE once the child and every copy of its end are gone.
  while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr)) bytes.append(buffer, read);
  return bytes;
}

bool make_child_pipe(OwnedHandle& read_end, OwnedHandle& write_end, bool child_reads) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(read_end.receive(), write_end.receive(), &inheritable, 0)) return false;
  HANDLE parent_end = child_reads ? write_end.get() : read_end.get();
  return SetHandleInformation(parent_end, HANDLE_FLAG_INHERIT, 0) != 0;
}

}  // namespace sorvanelle::platform::win32
