#include "platform/tool_runner.h"

#include <windows.h>

#include <thread>
#include <utility>
#include <vector>

#include "platform/win32/process_launch.h"
#include "platform/win32/system_error_text.h"
#include "platform/win32/wide_text.h"

namespace sorvanelle::platform {
namespace {

using win32::command_line;
using win32::OwnedHandle;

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
  if (!win32::make_child_pipe(stdin_read, stdin_write, true) ||
      !win32::make_child_pipe(stdout_read, stdout_write, false) ||
      !win32::make_child_pipe(stderr_read, stderr_write, false)) {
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
  std::thread error_reader([&] { output.standard_error = win32::drain_pipe(stderr_read.get()); });
  output.standard_output = win32::drain_pipe(stdout_read.get());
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
