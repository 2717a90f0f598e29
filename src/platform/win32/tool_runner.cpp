#include "platform/tool_runner.h"

#include <windows.h>

#include <chrono>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/seconds_text.h"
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

  Result<ToolOutput, std::string> run(std::string_view name, const std::vector<std::string>& args,
                                      const ToolRunOptions& options) override {
    return run_program(folder_ / (win32::to_wide(name) + L".exe"), args, options);
  }

 private:
  std::filesystem::path folder_;
};

bool same_name(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// This process's environment block with `changes` set over it: entries
// "NAME=value", each ended by a NUL, and one more NUL at the end.
std::wstring environment_with(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::pair<std::wstring, std::wstring>> wide;
  for (const auto& [name, value] : changes)
    wide.emplace_back(win32::to_wide(name), win32::to_wide(value));
  std::wstring block;
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry != L'\0';) {
      const std::wstring_view text(entry);
      entry += text.size() + 1;
      // Names start after a leading '=' (the hidden per-drive folders).
      const std::size_t equals = text.find(L'=', 1);
      const std::wstring_view name = text.substr(0, equals);
      bool replaced = false;
      for (const auto& change : wide) replaced = replaced || same_name(change.first, name);
      if (!replaced) block.append(text).push_back(L'\0');
    }
    FreeEnvironmentStringsW(strings);
  }
  for (const auto& [name, value] : wide) block.append(name + L"=" + value).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

DWORD wait_milliseconds(std::chrono::milliseconds limit) {
  if (limit.count() <= 0) return 0;
  if (limit.count() >= static_cast<long long>(INFINITE)) return INFINITE - 1;
  return static_cast<DWORD>(limit.count());
}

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
                                            const std::vector<std::string>& args,
                                            const ToolRunOptions& options) {
  // A relative name would be resolved against the current folder.
  if (!program.is_absolute()) return fail(win32::system_error_text(ERROR_BAD_PATHNAME));
  // The command line is NUL-terminated: a NUL would silently cut it short.
  for (const std::string& argument : args) {
    if (argument.find('\0') != std::string::npos) {
      return fail(win32::system_error_text(ERROR_INVALID_PARAMETER));
    }
  }
  for (const auto& [name, value] : options.environment) {
    if (name.empty() || name.find('=', 1) != std::string::npos ||
        (name + value).find('\0') != std::string::npos) {
      return fail(win32::system_error_text(ERROR_INVALID_PARAMETER));
    }
  }
  std::wstring environment;
  if (!options.environment.empty()) environment = environment_with(options.environment);

  // Everything the program starts itself (cmd's tools) goes in one job, so
  // that a run past its limit ends whole and its pipes close. Without a job
  // (the system refuses one) only the program itself is ended.
  OwnedHandle job(CreateJobObjectW(nullptr, nullptr));
  if (job.valid()) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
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
  const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                                          EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED,
                                      environment.empty() ? nullptr : environment.data(), nullptr,
                                      &startup.StartupInfo, &process);
  const DWORD start_error = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  if (!started) return fail(win32::system_error_text(start_error));

  OwnedHandle process_handle;
  *process_handle.receive() = process.hProcess;
  // In the job before it runs a single instruction, so nothing it starts escapes.
  const bool in_job = job.valid() && AssignProcessToJobObject(job.get(), process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  // Our copies of the child's ends would keep the pipes open after it exits.
  stdin_read.reset();
  stdout_write.reset();
  stderr_write.reset();

  // Both pipes are read at once while this thread keeps the time: a child
  // blocked writing one while we wait on the other would never finish.
  ToolOutput output;
  std::thread output_reader([&] { output.standard_output = win32::drain_pipe(stdout_read.get()); });
  std::thread error_reader([&] { output.standard_error = win32::drain_pipe(stderr_read.get()); });

  const DWORD waited = WaitForSingleObject(process_handle.get(), wait_milliseconds(options.limit));
  const DWORD wait_error = waited == WAIT_FAILED ? GetLastError() : ERROR_SUCCESS;
  if (waited != WAIT_OBJECT_0) {
    if (in_job) TerminateJobObject(job.get(), 1);
    // Termination is asynchronous; the readers end only once it has happened.
    TerminateProcess(process_handle.get(), 1);
    WaitForSingleObject(process_handle.get(), INFINITE);
  } else if (in_job) {
    // What the program left running would keep its pipes open.
    TerminateJobObject(job.get(), 1);
  }
  output_reader.join();
  error_reader.join();
  if (waited == WAIT_TIMEOUT) return fail("did not finish within " + seconds_text(options.limit));
  if (waited != WAIT_OBJECT_0) return fail(win32::system_error_text(wait_error));

  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process_handle.get(), &exit_code)) {
    return fail(win32::system_error_text(GetLastError()));
  }
  output.exit_code = exit_code;
  return output;
}

}  // namespace sorvanelle::platform
