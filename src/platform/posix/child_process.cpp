#include "platform/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
// glibc 2.36 declares these without C linkage; newer versions nest harmlessly.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <mutex>
#include <utility>

#include "base/seconds_text.h"
#include "platform/posix/errno_text.h"
#include "platform/posix/owned_fd.h"
#include "platform/posix/sha256_descriptor.h"

extern char** environ;

namespace sorvanelle::platform {
namespace {

using Clock = std::chrono::steady_clock;

using posix::Fd;
using posix::Pipe;

std::string errno_failure() {
  return posix::errno_text(errno);
}

// The child's standard streams are put on 0, 1 and 2 one after the other. A
// descriptor we hand it must not already sit there (possible when this
// process was started with a standard stream closed), or putting one stream
// in place would overwrite another, or the program itself.
Result<Fd, std::string> clear_of_standard_streams(Fd fd) {
  if (fd.value > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd.value, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return fail(errno_failure());
  return Fd(moved);
}

Result<Fd, std::string> open_cloexec(const char* path, int flags, mode_t mode = 0) {
  Fd fd(::open(path, flags | O_CLOEXEC, mode));
  if (fd.value < 0) return fail(errno_failure());
  return clear_of_standard_streams(std::move(fd));
}

// A pipe whose ends are both clear of the standard streams.
Result<Pipe, std::string> open_pipe() {
  auto pipe = posix::open_pipe();
  if (!pipe) return fail(std::move(pipe).error());
  auto cleared_read = clear_of_standard_streams(std::move(pipe->read_end));
  if (!cleared_read) return fail(std::move(cleared_read).error());
  auto cleared_write = clear_of_standard_streams(std::move(pipe->write_end));
  if (!cleared_write) return fail(std::move(cleared_write).error());
  return Pipe{std::move(*cleared_read), std::move(*cleared_write)};
}

// Milliseconds left until `deadline` as poll takes them, rounded up so that
// a wait never ends just short of it.
int poll_timeout(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

Clock::time_point deadline_after(std::chrono::milliseconds limit) {
  const auto now = Clock::now();
  // A limit of "practically never" must not overflow into the past.
  if (limit >
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now)) {
    return Clock::time_point::max();
  }
  return now + limit;
}

// The shells' convention, so that a killed program reads as a failure.
std::uint32_t exit_code_of(int status) {
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  return 0;
}

class PosixHeldProgram final : public HeldProgram {
 public:
  PosixHeldProgram(std::filesystem::path path, Fd file)
      : path_(std::move(path)), file_(std::move(file)) {}

  const std::filesystem::path& path() const override { return path_; }
  int fd() const { return file_.value; }

  Result<Sha256Digest, std::string> sha256() override {
    return posix::sha256_descriptor(file_.value);
  }

  Result<std::uint64_t, std::string> size() override {
    struct stat info {};
    if (::fstat(file_.value, &info) != 0) return fail(errno_failure());
    return static_cast<std::uint64_t>(info.st_size);
  }

 private:
  std::filesystem::path path_;
  Fd file_;
};

// Only a program held by hold_program can be started: its descriptor is what
// runs, whatever the path names by now.
Result<const PosixHeldProgram*, std::string> held_descriptor_of(const HeldProgram& program) {
  const auto* held = dynamic_cast<const PosixHeldProgram*>(&program);
  if (held == nullptr) return fail(posix::errno_text(EBADF));
  return held;
}

struct ChildStreams {
  int input;
  int output;
  int error;
};

enum class Session { kInherit, kNew };

// Marks every descriptor above the standard streams close-on-exec rather than
// closing it: the program's own descriptor must stay open until the exec.
// Runs in the forked child, so async-signal-safe calls only.
void mark_inherited_close_on_exec(long open_max) {
  if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  // Kernels before 5.11 lack the flag.
  for (long fd = STDERR_FILENO + 1; fd < open_max; ++fd) {
    const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
    if (flags >= 0) ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  }
}

// Runs in the forked child: async-signal-safe calls only, everything else was
// prepared before the fork. Reports the errno of the step that failed.
[[noreturn]] void become_program(int program_fd, char* const* argv, const char* working_dir,
                                 const ChildStreams& streams, Session session, int report_fd,
                                 long open_max) {
  // The program starts with default signal handling, whatever this process
  // set up for itself (an ignored SIGPIPE would be inherited).
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    ::sigaction(signal_number, &default_action, nullptr);
  }
  int error = 0;
  if (session == Session::kNew && ::setsid() < 0) error = errno;
  if (error == 0 &&
      (::dup2(streams.input, STDIN_FILENO) < 0 || ::dup2(streams.output, STDOUT_FILENO) < 0 ||
       ::dup2(streams.error, STDERR_FILENO) < 0)) {
    error = errno;
  }
  if (error == 0 && working_dir != nullptr && ::chdir(working_dir) != 0) error = errno;
  if (error == 0) {
    // Descriptors opened elsewhere in the process without O_CLOEXEC (by a
    // library, say) would otherwise leak into a program that runs elevated.
    mark_inherited_close_on_exec(open_max);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::fexecve(program_fd, argv, environ);
    error = errno;
  }
  while (::write(report_fd, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// Starts the held file itself, through its descriptor, so a file renamed
// over the path since it was checked cannot be what runs. posix_spawn cannot
// do that and still keep other descriptors out: its only way to close them
// would close the program's descriptor too. The program must be a compiled
// executable: a "#!" script's interpreter would open the descriptor after
// the exec had closed it.
Result<pid_t, std::string> start_process(const PosixHeldProgram& program,
                                         const std::vector<std::string>& args,
                                         const std::filesystem::path& working_dir,
                                         const ChildStreams& streams, Session session) {
  // An argument cannot hold a NUL: the program would see it cut short.
  for (const auto& arg : args) {
    if (arg.find('\0') != std::string::npos) return fail(posix::errno_text(EINVAL));
  }
  const std::string program_text = program.path().string();
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program_text.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const std::string working_dir_text = working_dir.string();
  const long open_max = ::sysconf(_SC_OPEN_MAX);

  auto report = open_pipe();
  if (!report) return fail(std::move(report).error());

  // No signal handler of ours may run in the child between fork and exec;
  // the child resets them all before it unblocks.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t child = ::fork();
  if (child == 0) {
    become_program(program.fd(), argv.data(),
                   working_dir_text.empty() ? nullptr : working_dir_text.c_str(), streams, session,
                   report->write_end.value, open_max < 0 ? 1024 : open_max);
  }
  const int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (child < 0) return fail(posix::errno_text(fork_error));

  // The report pipe closes unread when the exec succeeds.
  report->write_end.reset();
  int child_error = 0;
  ssize_t got;
  while ((got = ::read(report->read_end.value, &child_error, sizeof child_error)) < 0 &&
         errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof child_error)) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return fail(posix::errno_text(child_error));
  }
  return child;
}

// A descriptor for the child that stays ours even after it is reaped, so a
// signal through it can never reach a process that reused the id.
Result<Fd, std::string> open_pidfd(pid_t child) {
  Fd pidfd(::pidfd_open(child, 0));
  if (pidfd.value >= 0) return pidfd;
  const int error = errno;
  ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return fail(posix::errno_text(error));
}

// A child still running when its ChildProcess goes is left running and is
// not waited for: when it ends, it stays a zombie until this process ends and
// init reaps it. Callers that care keep the object until poll_exit or wait
// has seen the end.
class PosixChildProcess final : public ChildProcess {
 public:
  PosixChildProcess(pid_t pid, Fd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}

  ~PosixChildProcess() override {
    std::lock_guard lock(mutex_);
    (void)reap_if_ended();
  }

  std::uint32_t pid() const override { return static_cast<std::uint32_t>(pid_); }

  Result<std::optional<std::uint32_t>, std::string> poll_exit() override {
    std::lock_guard lock(mutex_);
    return reap_if_ended();
  }

  Result<void, std::string> terminate() override {
    std::lock_guard lock(mutex_);
    if (exit_code_) return {};
    // ESRCH: it ended and was reaped by someone else.
    if (::pidfd_send_signal(pidfd_.value, SIGKILL, nullptr, 0) != 0 && errno != ESRCH) {
      return fail(errno_failure());
    }
    killed_ = true;
    return {};
  }

  Result<std::uint32_t, std::string> wait(std::chrono::milliseconds limit) override {
    const auto deadline = deadline_after(limit);
    // Waited for without the lock, so terminate() can end the child meanwhile.
    for (;;) {
      pollfd watched{pidfd_.value, POLLIN, 0};
      const int ready = ::poll(&watched, 1, poll_timeout(deadline));
      if (ready >= 0) break;
      if (errno != EINTR) return fail(errno_failure());
    }
    std::lock_guard lock(mutex_);
    auto ended = reap_if_ended();
    if (!ended) return fail(std::move(ended).error());
    if (!*ended) return fail("did not end within " + seconds_text(limit));
    return **ended;
  }

 private:
  // With mutex_ held. The exit code is kept: once reaped, the id is free for
  // the system to reuse, and only the kept answer is still ours.
  Result<std::optional<std::uint32_t>, std::string> reap_if_ended() {
    if (exit_code_) return exit_code_;
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (got < 0) return fail(errno_failure());
    if (got == 0) return std::optional<std::uint32_t>();
    // Windows gives a terminated process the exit code terminate() asked
    // for; this answers the same rather than 128 + SIGKILL.
    exit_code_ =
        killed_ && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 1u : exit_code_of(status);
    return exit_code_;
  }

  pid_t pid_;
  Fd pidfd_;
  std::mutex mutex_;
  std::optional<std::uint32_t> exit_code_;
  bool killed_ = false;
};

// Reads both pipes together until both end and the child has exited, or the
// deadline passes: a program that fills the pipe of one stream while we wait
// on the other would otherwise stall for ever. Returns whether it finished.
Result<bool, std::string> drain_until(Fd& output, Fd& errors, pid_t child, const Fd& pidfd,
                                      Clock::time_point deadline, ToolOutput& result, int& status) {
  bool reaped = false;
  while (output.value >= 0 || errors.value >= 0 || !reaped) {
    std::array<pollfd, 3> watched{{{output.value, POLLIN, 0},
                                   {errors.value, POLLIN, 0},
                                   {reaped ? -1 : pidfd.value, POLLIN, 0}}};
    const int ready = ::poll(watched.data(), watched.size(), poll_timeout(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return fail(errno_failure());
    }
    if (ready == 0) return false;
    if (auto read = posix::read_ready_output(watched[0].revents, watched[1].revents, output, errors,
                                             result);
        !read) {
      return fail(std::move(read).error());
    }
    if (watched[2].fd >= 0 && watched[2].revents != 0) {
      pid_t got;
      while ((got = ::waitpid(child, &status, WNOHANG)) < 0 && errno == EINTR) {
      }
      if (got < 0) return fail(errno_failure());
      reaped = got == child;
    }
  }
  return true;
}

}  // namespace

Result<std::unique_ptr<HeldProgram>, std::string> hold_program(const std::filesystem::path& path) {
  // Read-only: a descriptor open for writing would make the exec fail with
  // ETXTBSY. What runs is this open file, so replacing the path later
  // changes nothing for us.
  auto file = open_cloexec(path.c_str(), O_RDONLY);
  if (!file) return fail(std::move(file).error());
  return std::unique_ptr<HeldProgram>(std::make_unique<PosixHeldProgram>(path, std::move(*file)));
}

Result<ToolOutput, std::string> run_held_program(HeldProgram& program,
                                                 const std::vector<std::string>& args,
                                                 std::chrono::milliseconds limit) {
  auto held = held_descriptor_of(program);
  if (!held) return fail(std::move(held).error());
  const auto deadline = deadline_after(limit);
  auto input = open_cloexec("/dev/null", O_RDONLY);
  if (!input) return fail(std::move(input).error());
  auto output = open_pipe();
  if (!output) return fail(std::move(output).error());
  auto errors = open_pipe();
  if (!errors) return fail(std::move(errors).error());

  auto child = start_process(**held, args, {},
                             {input->value, output->write_end.value, errors->write_end.value},
                             Session::kInherit);
  if (!child) return fail(std::move(child).error());
  // Only the child may hold the write ends now, so the reads end when it does.
  output->write_end.reset();
  errors->write_end.reset();
  auto pidfd = open_pidfd(*child);
  if (!pidfd) return fail(std::move(pidfd).error());

  ToolOutput result;
  int status = 0;
  auto finished =
      drain_until(output->read_end, errors->read_end, *child, *pidfd, deadline, result, status);
  if (!finished || !*finished) {
    // Killing an exited but unreaped child is harmless: the id is still ours.
    ::kill(*child, SIGKILL);
    while (::waitpid(*child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!finished) return fail(std::move(finished).error());
    return fail("did not finish within " + seconds_text(limit));
  }
  result.exit_code = exit_code_of(status);
  return result;
}

namespace {

class PosixChildOutput final : public ChildOutput {
 public:
  explicit PosixChildOutput(Fd file) : file_(std::move(file)) {}
  int get() const { return file_.value; }

 private:
  Fd file_;
};

}  // namespace

Result<std::unique_ptr<ChildOutput>, std::string> start_child_output(
    const std::filesystem::path& path, std::string_view first_line) {
  // Emptied in place: another reader's open file never stands in the way here.
  auto file = open_cloexec(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC, 0644);
  if (!file) return fail(std::move(file).error());
  while (!first_line.empty()) {
    const ssize_t written = ::write(file->value, first_line.data(), first_line.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return fail(errno_failure());
    first_line.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::unique_ptr<ChildOutput>(std::make_unique<PosixChildOutput>(std::move(*file)));
}

Result<std::unique_ptr<ChildProcess>, std::string> spawn_child(HeldProgram& program,
                                                               const ChildSpec& spec,
                                                               ChildOutput& output) {
  auto held = held_descriptor_of(program);
  if (!held) return fail(std::move(held).error());
  auto input = open_cloexec("/dev/null", O_RDONLY);
  if (!input) return fail(std::move(input).error());
  const int file = static_cast<PosixChildOutput&>(output).get();

  // Its own session: the child is not in our terminal's process group, so a
  // Ctrl-C or hang-up meant for us does not end it, and nothing asks the
  // kernel to end it with us.
  auto child =
      start_process(**held, spec.args, spec.working_dir, {input->value, file, file}, Session::kNew);
  if (!child) return fail(std::move(child).error());
  auto pidfd = open_pidfd(*child);
  if (!pidfd) return fail(std::move(pidfd).error());
  return std::unique_ptr<ChildProcess>(
      std::make_unique<PosixChildProcess>(*child, std::move(*pidfd)));
}

Result<std::unique_ptr<ChildProcess>, std::string> spawn_child(HeldProgram& program,
                                                               const ChildSpec& spec) {
  auto output = open_cloexec(spec.output_file.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (!output) return fail(std::move(output).error());
  PosixChildOutput file(std::move(*output));
  return spawn_child(program, spec, file);
}

}  // namespace sorvanelle::platform
