#include "platform/tool_runner.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string_view>

#include "base/seconds_text.h"
#include "platform/posix/errno_text.h"
#include "platform/posix/owned_fd.h"
#include "platform/posix/spawn_setup.h"

extern char** environ;

namespace sorvanelle::platform {
namespace {

constexpr const char* kDefaultToolDir = "/usr/lib/sorvanelle/system-tools";

using posix::Fd;
using posix::Pipe;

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
  // Its own process group, so that a run past its limit can be ended with
  // everything it started.
  if (int e = posix_spawnattr_setpgroup(&setup.attributes, 0)) return e;
  return posix_spawnattr_setflags(
      &setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
}

using Clock = std::chrono::steady_clock;

// Reads both pipes together until both end: a program that fills the pipe of
// one stream while we wait on the other would otherwise stall for ever. Once
// `deadline` passes, the program's process group is killed (`*overran` set),
// and reading goes on until the pipes end, which they then do.
Result<void, std::string> drain(Fd& output, Fd& errors, ToolOutput& result, pid_t group,
                                Clock::time_point deadline, bool* overran) {
  while (output.value >= 0 || errors.value >= 0) {
    int wait_ms = -1;
    if (!*overran) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        ::kill(-group, SIGKILL);
        *overran = true;
      } else {
        wait_ms = static_cast<int>(std::min<long long>(left, 60'000));
      }
    }
    std::array<pollfd, 2> watched{{{output.value, POLLIN, 0}, {errors.value, POLLIN, 0}}};
    const int ready = ::poll(watched.data(), watched.size(), wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return fail(posix::errno_text(errno));
    }
    if (auto read = posix::read_ready_output(watched[0].revents, watched[1].revents, output, errors,
                                             result);
        !read) {
      return fail(std::move(read).error());
    }
  }
  return {};
}

// This process's environment with `changes` set over it.
std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& change : changes) replaced = replaced || change.first == name;
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& [name, value] : changes) entries.push_back(name + "=" + value);
  return entries;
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

  Result<ToolOutput, std::string> run(std::string_view name, const std::vector<std::string>& args,
                                      const ToolRunOptions& options) override {
    return run_program(folder_ / std::filesystem::path(name), args, options);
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
                                            const std::vector<std::string>& args,
                                            const ToolRunOptions& options) {
  // An argument or variable cannot hold a NUL: the program would see it cut short.
  for (const auto& arg : args) {
    if (arg.find('\0') != std::string::npos) return fail(posix::errno_text(EINVAL));
  }
  for (const auto& [name, value] : options.environment) {
    if (name.empty() || (name + value).find('\0') != std::string::npos ||
        name.find('=') != std::string::npos) {
      return fail(posix::errno_text(EINVAL));
    }
  }
  const auto deadline = Clock::now() + options.limit;
  const std::string program_text = program.string();
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program_text.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  auto opened_output = posix::open_pipe();
  if (!opened_output) return fail(std::move(opened_output).error());
  auto opened_errors = posix::open_pipe();
  if (!opened_errors) return fail(std::move(opened_errors).error());
  Pipe& output = *opened_output;
  Pipe& errors = *opened_errors;

  SpawnSetup setup;
  if (int e = prepare(setup, output, errors)) return fail(posix::errno_text(e));

  // glibc's posix_spawn reports a failed exec (missing file, no execute right,
  // not a program) as its own result, so no error pipe of our own is needed.
  std::vector<std::string> environment_text;
  std::vector<char*> envp;
  if (!options.environment.empty()) {
    environment_text = environment_with(options.environment);
    for (auto& entry : environment_text) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }
  pid_t child = -1;
  if (int e = ::posix_spawn(&child, program_text.c_str(), &setup.actions, &setup.attributes,
                            argv.data(), envp.empty() ? environ : envp.data())) {
    return fail(posix::errno_text(e));
  }
  // Only the child may hold the write ends now, so the reads end when it does.
  output.write_end.reset();
  errors.write_end.reset();

  ToolOutput result;
  bool overran = false;
  auto drained = drain(output.read_end, errors.read_end, result, child, deadline, &overran);
  // A program that closed its outputs early can still outlive its limit.
  std::optional<int> reaped;
  while (drained && !overran) {
    int early = 0;
    const pid_t done = ::waitpid(child, &early, WNOHANG);
    if (done == child) {
      reaped = early;
      break;
    }
    if (done < 0 && errno != EINTR) break;  // wait_for below reports it
    if (done == 0 && Clock::now() >= deadline) {
      ::kill(-child, SIGKILL);
      overran = true;
      break;
    }
    if (done == 0) ::usleep(10'000);
  }
  // Closed before waiting: after a failed read the program must see a broken
  // pipe rather than block on a full one while we wait for it.
  output.read_end.reset();
  errors.read_end.reset();
  auto status = reaped ? Result<int, std::string>(*reaped) : wait_for(child);
  if (!drained) return fail(std::move(drained).error());
  if (overran) return fail("did not finish within " + seconds_text(options.limit));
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
