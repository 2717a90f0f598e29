#include "platform/tool_runner.h"

#include <windows.h>

#include <thread>
#include <utility>
#include <vector>

#include "platform/win32/system_error_text.h"
#include "platform/win32/wide_text.h"

namespace sorvanelle::platform {
namespace {

class OwnedHandle {
 public:
  OwnedHandle() = default;
  ~OwnedHandle() { reset(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  HANDLE get() const { return handle_; }
  HANDLE* receive() {
    reset();
    return &handle_;
  }
  void reset() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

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

std::wstring command_line(const std::filesystem::path& program,
                          const std::vector<std::string>& args) {
  // The program name is parsed without escapes (quotes only group), and a
  // Windows path cannot contain a quote, so plain quotes suffice.
  std::wstring line = L"\"" + program.native() + L"\"";
  for (const std::string& argument : args) {
    line += L' ';
    append_argument(line, win32::to_wide(argument));
  }
  return line;
}

std::string drain(HANDLE pipe) {
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  // Ends with ERROR_BROKEN_PIPE once the child and every copy of its end are gone.
  while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr)) bytes.append(buffer, read);
  return bytes;
}

// A pipe whose child end can be inherited and whose parent end cannot.
bool make_pipe(OwnedHandle& read_end, OwnedHandle& write_end, bool child_reads) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(read_end.receive(), write_end.receive(), &inheritable, 0)) return false;
  HANDLE parent_end = child_reads ? write_end.get() : read_end.get();
  return SetHandleInformation(parent_end, HANDLE_FLAG_INHERIT, 0) != 0;
}

class FolderToolRunner final : public ToolRunner {
 public:
  explicit FolderToolRunner(std::filesystem::path folder) : folder_(std::move(folder)) {}

  Result<ToolOutput, std::string> run(std::string_view name,
                                      const std::vector<std::string>& args) override {
    return run_program(folder_ / (win32::to_wide(name) + L".exe"), args);
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace

std::filesystem::path system_tool_dir() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const UINT length = GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    // An empty path on failure: run_program refuses anything not absolute.
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(length);
  }
}

std::unique_ptr<ToolRunner> make_tool_runner(std::filesystem::path folder) {
  return std::make_unique<FolderToolRunner>(std::move(folder));
}

Result<ToolOutput, std::string> run_program(const std::filesystem::path& program,
                                            const std::vector<std::string>& args) {
  // A relative name would be resolved against the current folder.
  if (!program.is_absolute()) return fail(win32::system_error_text(ERROR_BAD_PATHNAME));
  // The command line is NUL-terminated: a NUL would silently cut it short.
  for (const std::string& argument : args) {
    if (argument.find('\0') != std::string::npos) {
      return fail(win32::system_error_text(ERROR_INVALID_PARAMETER));
    }
  }

  OwnedHandle stdin_read, stdin_write, stdout_read, stdout_write, stderr_read, stderr_write;
  if (!make_pipe(stdin_read, stdin_write, true) || !make_pipe(stdout_read, stdout_write, false) ||
      !make_pipe(stderr_read, stderr_write, false)) {
    return fail(win32::system_error_text(GetLastError()));
  }
  // Standard input stays empty: the child reads end of file at once.
  stdin_write.reset();

  // Only these three handles reach the child, even while another thread has
  // inheritable handles of its own open for a child it is starting.
  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<unsigned char> list_storage(list_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &list_size)) {
    return fail(win32::system_error_text(GetLastError()));
  }
  HANDLE inherited[] = {stdin_read.get(), stdout_write.get(), stderr_write.get()};
  if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 sizeof inherited, nullptr, nullptr)) {
    const DWORD error = GetLastError();
    DeleteProcThreadAttributeList(attributes);
    return fail(win32::system_error_text(error));
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = stdin_read.get();
  startup.StartupInfo.hStdOutput = stdout_write.get();
  startup.StartupInfo.hStdError = stderr_write.get();
  startup.lpAttributeList = attributes;

  std::wstring line = command_line(program, args);
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                     CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                     nullptr, nullptr, &startup.StartupInfo, &process);
  const DWORD start_error = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  if (!started) return fail(win32::system_error_text(start_error));

  OwnedHandle process_handle;
  *process_handle.receive() = process.hProcess;
  CloseHandle(process.hThread);
  // Our copies of the child's ends would keep the pipes open after it exits.
  stdin_read.reset();
  stdout_write.reset();
  stderr_write.reset();

  // Both pipes are read at once: a child blocked writing one while we wait on
  // the other would never finish.
  ToolOutput output;
  std::thread error_reader([&] { output.standard_error = drain(stderr_read.get()); });
  output.standard_output = drain(stdout_read.get());
  error_reader.join();

  WaitForSingleObject(process_handle.get(), INFINITE);
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process_handle.get(), &exit_code)) {
    return fail(win32::system_error_text(GetLastError()));
  }
  output.exit_code = exit_code;
  return output;
}

}  // namespace sorvanelle::platform
