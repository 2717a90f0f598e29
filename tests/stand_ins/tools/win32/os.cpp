#include "os.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>

#include "base/utf8.h"

namespace sorvanelle::fake_tools {
namespace {

std::runtime_error windows_failure(const std::string& what) {
  return std::runtime_error(what + ": Windows error " + std::to_string(GetLastError()));
}

}  // namespace

std::filesystem::path own_program() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) throw windows_failure("GetModuleFileNameW");
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::uint32_t own_process_id() {
  return GetCurrentProcessId();
}

std::optional<std::string> environment_variable(const char* name) {
  const std::wstring wide_name(name, name + std::strlen(name));
  const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  value.resize(length);
  return utf16_to_utf8(std::u16string(value.begin(), value.end()));
}

std::string program_file_name(std::string_view tool) {
  return std::string(tool) + ".exe";
}

void append_to_file(const std::filesystem::path& path, std::string_view bytes) {
  // FILE_APPEND_DATA alone: each write lands at the end, whoever else appends.
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw windows_failure("CreateFileW");
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok || written != bytes.size()) {
    SetLastError(error);
    throw windows_failure("WriteFile");
  }
}

EndOutcome end_process(std::uint32_t pid, bool /*force*/) {
  // Process 0 is the System Idle Process; Windows refuses it, and so do we.
  if (pid == 0) return EndOutcome::not_found;
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
  if (process == nullptr) {
    return GetLastError() == ERROR_ACCESS_DENIED ? EndOutcome::denied : EndOutcome::not_found;
  }
  const BOOL ended = TerminateProcess(process, 1);
  CloseHandle(process);
  return ended ? EndOutcome::ended : EndOutcome::denied;
}

int run_on_own_streams(const std::filesystem::path& program, std::string_view arguments) {
  const HANDLE streams[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                            GetStdHandle(STD_ERROR_HANDLE)};
  for (HANDLE stream : streams) {
    if (stream != nullptr && stream != INVALID_HANDLE_VALUE) {
      SetHandleInformation(stream, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = streams[0];
  startup.hStdOutput = streams[1];
  startup.hStdError = streams[2];

  // The arguments go on as written, the way cmd hands its command line on.
  const std::u16string utf16 = utf8_to_utf16(arguments);
  const std::wstring wide(utf16.begin(), utf16.end());
  std::wstring line = L"\"" + program.native() + L"\"";
  if (!wide.empty()) line += L" " + wide;

  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process)) {
    throw windows_failure("CreateProcessW");
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hProcess);
  return static_cast<int>(exit_code);
}

}  // namespace sorvanelle::fake_tools
