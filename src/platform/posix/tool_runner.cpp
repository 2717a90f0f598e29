#include "platform/tool_runner.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include "platform/posix/errno_text.h"
#include "platform/posix/spawn_setup.h"

extern char** environ;

namespace sorvanelle::platform {
namespace {

constexpr const char* kDefaultToolDir = "/usr/lib/sorvanelle/system-tools";

struct Fd {
  int value = -1;
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (value >= 0) ::close(value);
    value = -1;
  }
};

struct Pipe {
  Fd read_end;
  Fd write_end;
};

// O_CLOEXEC from the start: another thread starting a program at the same
// moment must not inherit our ends, or our reads would never see the end.
Result<void, std::string> open_pipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(posix::errno_text(errno));
  pipe.read_end.value = fds[0];
  pipe.write_end.value = fds[1];
  return {};
}

using posix::SpawnSetup;

// Returns 0 or the errno value of the first step that could not be recorded.
int prepare(SpawnSetup& setup, const Pipe& output, const Pipe& errors) {
  if (int e = posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0)) {
    return e;
  }
  if (int e = posix_spawn_file_actions_adddup2(&setup.actions, output.write_end.value, 1)) return e;
  if (int e = posix_spawn_file_actions_adddup2(&setup.actions, errors.write_end.value, 2)) return e;
  // Descriptors opened elsewhere in the process without O_CLOEXEC (by a library,
  // say) would otherwise leak into a program that runs elevated.
  if (int e = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3)) return e;

  // The program starts with default signal handling and nothing blocked, whatever
  // this process set up for itself (an ignored SIGPIPE would be inherited).
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  if (int e = posix_spawnattr_setsigdefault(&setup.attributes, &all)) return e;
  if (int e = posix_spawnattr_setsigmask(&setup.attributes, &none)) return e;
  return posix_spawnattr_setflags(&setup.attributes,
                                  POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// Reads both pipes together until both end: a program that fills the pipe of
// one stream while we wait on the other would otherwise stall for ever.
Result<void, std::string> drain(Fd& output, Fd& errors, ToolOutput& result) {
  std::array<char, 65536> chunk;
  while (output.value >= 0 || errors.value >= 0) {
    std::array<pollfd, 2> watched{{{output.value, POLLIN, 0}, {errors.value, POLLIN, 0}}};
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return fail(posix::errno_text(errno));
    }
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      Fd& source = i == 0 ? output : errors;
      std::string& sink = i == 0 ? result.standard_output : result.standard_error;
      const ssize_t got = ::read(source.value, chunk.data(), chunk.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return fail(posix::errno_text(errno));
      if (got == 0) {
        source.reset();
      } else {
        sink.append(chunk.data(), static_cast<std::size_t>(got));
      }
    }
  }
  return {};
}

Result<int, std::string> wait_for(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return fail(posix::errno_text(errno));
  }
  return status;
}

class PosixToolRunner final : public ToolRunner {
 public:
  explicit PosixToolRunner(std::filesystem::path folder) : folder_(std::move(folder)) {}

  Result<ToolOutput, std::string> run(std::string_view name,
                                      const std::vector<std::string>& args) override {
    return run_program(folder_ / std::filesystem::path(name), args);
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace

std::filesystem::path system_tool_dir() {
  const char* folder = ::getenv("SORVANELLE_SYSTEM_TOOL_DIR");
  if (folder != nullptr && *folder != '\0') return folder;
  return kDefaultToolDir;
}

std::unique_ptr<ToolRunner> make_tool_runner(std::filesystem::path folder) {
  return std::make_unique<PosixToolRunner>(std::move(folder));
}

Result<ToolOutput, std::string> run_program(const std::filesystem::path& program,
                                            const std::vector<std::string>& args) {
  // An argument cannot hold a NUL: the program would see it cut short.
  for (const auto& arg : args) {
    if (arg.find('\0') != std::string::npos) return fail(posix::errno_text(EINVAL));
  }
  const std::string program_text = program.string();
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program_text.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  Pipe output;
  Pipe errors;
  if (auto opened = open_pipe(output); !opened) return fail(std::move(opened).error());
  if (auto opened = open_pipe(errors); !opened) return fail(std::move(opened).error());

  SpawnSetup setup;
  if (int e = prepare(setup, output, errors)) return fail(posix::errno_text(e));

  // glibc's posix_spawn reports a failed exec (missing file, no execute right,
  // not a program) as its own result, so no error pipe of our own is needed.
  pid_t child = -1;
  if (int e = ::posix_spawn(&child, program_text.c_str(), &setup.actions, &setup.attributes,
                            argv.data(), environ)) {
    return fail(posix::errno_text(e));
  }
  // Only the child may hold the write ends now, so the reads end when it does.
  output.write_end.reset();
  errors.write_end.reset();

  ToolOutput result;
  auto drained = drain(output.read_end, errors.read_end, result);
  // Closed before waiting: after a failed read the program must see a broken
  // pipe rather than block on a full one while we wait for it.
  output.read_end.reset();
  errors.read_end.reset();
  auto status = wait_for(child);
  if (!drained) return fail(std::move(drained).error());
  if (!status) return fail(std::move(status).error());

  if (WIFEXITED(*status)) {
    result.exit_code = static_cast<std::uint32_t>(WEXITSTATUS(*status));
  } else if (WIFSIGNALED(*status)) {
    // The shells' convention, so that a killed tool reads as a failure.
    result.exit_code = 128u + static_cast<std::uint32_t>(WTERMSIG(*status));
  }
  return result;
}

}  // namespace sorvanelle::platform
