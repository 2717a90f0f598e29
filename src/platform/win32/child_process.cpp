#include "platform/child_process.h"

#include <windows.h>

#include <algorithm>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/seconds_text.h"
#include "platform/win32/process_launch.h"
#include "platform/win32/sha256_handle.h"
#include "platform/win32/system_error_text.h"
#include "platform/win32/wide_text.h"

namespace sorvanelle::platform {
namespace {

using win32::command_line;
using win32::OwnedHandle;

std::string last_error_text() {
  return win32::system_error_text(GetLastError());
}

// INFINITE is a DWORD value too: a limit of 49.7 days must not become "never".
DWORD wait_milliseconds(std::chrono::milliseconds limit) {
  if (limit.count() <= 0) return 0;
  if (limit.count() >= static_cast<long long>(INFINITE)) return INFINITE - 1;
  return static_cast<DWORD>(limit.count());
}

class Win32HeldProgram final : public HeldProgram {
 public:
  Win32HeldProgram(std::filesystem::path path, OwnedHandle file)
      : path_(std::move(path)), file_(std::move(file)) {}

  const std::filesystem::path& path() const override { return path_; }

  Result<Sha256Digest, std::string> sha256() override { return win32::sha256_handle(file_.get()); }

  Result<std::uint64_t, std::string> size() override {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file_.get(), &size)) return fail(last_error_text());
    return static_cast<std::uint64_t>(size.QuadPart);
  }

 private:
  std::filesystem::path path_;
  OwnedHandle file_;
};

struct StandardHandles {
  HANDLE input;
  HANDLE output;
  HANDLE error;
};

struct StartedProcess {
  OwnedHandle process;
  DWORD pid = 0;
};

// Starts `program` by its full path. Only the three standard handles reach
// the child, even while another thread has inheritable handles of its own
// open for a child it is starting.
Result<StartedProcess, std::string> start_process(const std::filesystem::path& program,
                                                  const std::vector<std::string>& args,
                                                  const std::filesystem::path& working_dir,
                                                  const StandardHandles& handles) {
  // The command line is NUL-terminated: a NUL would silently cut it short.
  for (const std::string& argument : args) {
    if (argument.find('\0') != std::string::npos) {
      return fail(win32::system_error_text(ERROR_INVALID_PARAMETER));
    }
  }

  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<unsigned char> list_storage(list_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &list_size)) {
    return fail(last_error_text());
  }
  HANDLE inherited[] = {handles.input, handles.output, handles.error};
  if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 sizeof inherited, nullptr, nullptr)) {
    const DWORD error = GetLastError();
    DeleteProcThreadAttributeList(attributes);
    return fail(win32::system_error_text(error));
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handles.input;
  startup.StartupInfo.hStdOutput = handles.output;
  startup.StartupInfo.hStdError = handles.error;
  startup.lpAttributeList = attributes;

  std::wstring line = command_line(program, args);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(
      program.c_str(), line.data(), nullptr, nullptr, TRUE,
      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, nullptr,
      working_dir.empty() ? nullptr : working_dir.c_str(), &startup.StartupInfo, &process);
  const DWORD start_error = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  if (!started) return fail(win32::system_error_text(start_error));

  CloseHandle(process.hThread);
  return StartedProcess{OwnedHandle(process.hProcess), process.dwProcessId};
}

Result<std::uint32_t, std::string> exit_code_of(HANDLE process) {
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process, &exit_code)) return fail(last_error_text());
  return static_cast<std::uint32_t>(exit_code);
}

class Win32ChildProcess final : public ChildProcess {
 public:
  explicit Win32ChildProcess(StartedProcess started)
      : process_(std::move(started.process)), pid_(started.pid) {}

  std::uint32_t pid() const override { return pid_; }

  Result<std::optional<std::uint32_t>, std::string> poll_exit() override {
    // Waiting first tells an ended process from one that returns STILL_ACTIVE.
    switch (WaitForSingleObject(process_.get(), 0)) {
      case WAIT_OBJECT_0: {
        auto code = exit_code_of(process_.get());
        if (!code) return fail(std::move(code).error());
        return std::optional<std::uint32_t>(*code);
      }
      case WAIT_TIMEOUT:
        return std::optional<std::uint32_t>();
      default:
        return fail(last_error_text());
    }
  }

  Result<void, std::string> terminate() override {
    if (TerminateProcess(process_.get(), 1)) return {};
    const DWORD error = GetLastError();
    // Windows refuses to terminate a process that has already ended.
    if (error == ERROR_ACCESS_DENIED && WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0) {
      return {};
    }
    return fail(win32::system_error_text(error));
  }

  Result<std::uint32_t, std::string> wait(std::chrono::milliseconds limit) override {
    switch (WaitForSingleObject(process_.get(), wait_milliseconds(limit))) {
      case WAIT_OBJECT_0:
        return exit_code_of(process_.get());
      case WAIT_TIMEOUT:
        return fail("did not end within " + seconds_text(limit));
      default:
        return fail(last_error_text());
    }
  }

 private:
  OwnedHandle process_;
  DWORD pid_;
};

}  // namespace

Result<std::unique_ptr<HeldProgram>, std::string> hold_program(const std::filesystem::path& path) {
  // The process is later created from this path: a relative one would be
  // resolved against whatever the current folder is by then.
  if (!path.is_absolute()) return fail(win32::system_error_text(ERROR_BAD_PATHNAME));
  // Readers only: no one may write, rename or delete the file while it is
  // held, yet CreateProcessW may still open it to map the image.
  OwnedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return fail(last_error_text());
  return std::unique_ptr<HeldProgram>(std::make_unique<Win32HeldProgram>(path, std::move(file)));
}

Result<ToolOutput, std::string> run_held_program(HeldProgram& program,
                                                 const std::vector<std::string>& args,
                                                 std::chrono::milliseconds limit) {
  OwnedHandle stdin_read, stdin_write, stdout_read, stdout_write, stderr_read, stderr_write;
  if (!win32::make_child_pipe(stdin_read, stdin_write, true) ||
      !win32::make_child_pipe(stdout_read, stdout_write, false) ||
      !win32::make_child_pipe(stderr_read, stderr_write, false)) {
    return fail(last_error_text());
  }
  // Standard input stays empty: the child reads end of file at once.
  stdin_write.reset();

  auto started = start_process(program.path(), args, {},
                               {stdin_read.get(), stdout_write.get(), stderr_write.get()});
  if (!started) return fail(std::move(started).error());
  // Our copies of the child's ends would keep the pipes open after it exits.
  stdin_read.reset();
  stdout_write.reset();
  stderr_write.reset();

  // Both pipes are read at once while this thread keeps the time: a child
  // blocked writing one while we wait on the other would never finish.
  ToolOutput output;
  std::thread output_reader([&] { output.standard_output = win32::drain_pipe(stdout_read.get()); });
  std::thread error_reader([&] { output.standard_error = win32::drain_pipe(stderr_read.get()); });

  const HANDLE process = started->process.get();
  const DWORD waited = WaitForSingleObject(process, wait_milliseconds(limit));
  const DWORD wait_error = waited == WAIT_FAILED ? GetLastError() : ERROR_SUCCESS;
  if (waited != WAIT_OBJECT_0) {
    // Termination is asynchronous; the readers end only once it has happened.
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
  }
  output_reader.join();
  error_reader.join();

  if (waited == WAIT_TIMEOUT) return fail("did not finish within " + seconds_text(limit));
  if (waited != WAIT_OBJECT_0) return fail(win32::system_error_text(wait_error));
  auto code = exit_code_of(process);
  if (!code) return fail(std::move(code).error());
  output.exit_code = *code;
  return output;
}

namespace {

class Win32ChildOutput final : public ChildOutput {
 public:
  explicit Win32ChildOutput(OwnedHandle file) : file_(std::move(file)) {}
  HANDLE get() const { return file_.get(); }

 private:
  OwnedHandle file_;
};

// Append-only, and shared with everyone: the log may be read, rotated or
// removed while the child writes to it. Not inheritable: the child gets
// inheritable copies of its own, only while it is being started.
Result<std::unique_ptr<Win32ChildOutput>, std::string> open_for_appending(
    const std::filesystem::path& path) {
  OwnedHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return fail(last_error_text());
  return std::make_unique<Win32ChildOutput>(std::move(file));
}

Result<void, std::string> write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return fail(last_error_text());
    if (written == 0) return fail(win32::system_error_text(ERROR_WRITE_FAULT));
    bytes.remove_prefix(written);
  }
  return {};
}

// An inheritable copy of `file` for one child.
Result<OwnedHandle, std::string> inheritable_copy(HANDLE file) {
  OwnedHandle copy;
  if (!DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), copy.receive(), 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return fail(last_error_text());
  }
  return copy;
}

}  // namespace

Result<std::unique_ptr<ChildOutput>, std::string> start_child_output(
    const std::filesystem::path& path, std::string_view first_line) {
  const auto create = [&path] {
    return OwnedHandle(CreateFileW(path.c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  };
  // Emptied in place: readers that share writing (ours, most log viewers)
  // keep reading, and see the new start.
  OwnedHandle fresh = create();
  if (!fresh.valid()) {
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION) return fail(win32::system_error_text(error));
    // Held by a reader that shares delete but not writing. The old file
    // cannot be replaced while it is open (Windows refuses that whatever
    // the sharing), but it can be moved aside and deleted: it goes once the
    // reader lets go, and the name is free for the new log at once.
    const std::filesystem::path aside =
        path.parent_path() /
        (L"." + path.filename().native() + L".old-" + std::to_wstring(GetCurrentProcessId()) +
         L"-" + std::to_wstring(GetTickCount64()));
    if (!MoveFileExW(path.c_str(), aside.c_str(), 0)) {
      return fail(win32::system_error_text(GetLastError()));
    }
    DeleteFileW(aside.c_str());
    fresh = create();
    if (!fresh.valid()) return fail(last_error_text());
  }
  if (auto written = write_all(fresh.get(), first_line); !written) {
    return fail(std::move(written).error());
  }
  fresh.reset();
  auto output = open_for_appending(path);
  if (!output) return fail(std::move(output).error());
  return std::unique_ptr<ChildOutput>(std::move(*output));
}

Result<std::unique_ptr<ChildProcess>, std::string> spawn_child(HeldProgram& program,
                                                               const ChildSpec& spec,
                                                               ChildOutput& output) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!input.valid()) return fail(last_error_text());
  // Two handles: the inherited-handle list must not name one handle twice.
  const HANDLE file = static_cast<Win32ChildOutput&>(output).get();
  auto standard_output = inheritable_copy(file);
  if (!standard_output) return fail(std::move(standard_output).error());
  auto standard_error = inheritable_copy(file);
  if (!standard_error) return fail(std::move(standard_error).error());

  // No job object: the child keeps running when this process ends.
  auto started = start_process(program.path(), spec.args, spec.working_dir,
                               {input.get(), standard_output->get(), standard_error->get()});
  if (!started) return fail(std::move(started).error());
  return std::unique_ptr<ChildProcess>(std::make_unique<Win32ChildProcess>(std::move(*started)));
}

Result<std::unique_ptr<ChildProcess>, std::string> spawn_child(HeldProgram& program,
                                                               const ChildSpec& spec) {
  auto output = open_for_appending(spec.output_file);
  if (!output) return fail(std::move(output).error());
  return spawn_child(program, spec, **output);
}

}  // namespace sorvanelle::platform
