#include "os.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace sorvanelle::fake_tools {

std::filesystem::path own_program() {
  return std::filesystem::read_symlink("/proc/self/exe");
}

std::uint32_t own_process_id() {
  return static_cast<std::uint32_t>(::getpid());
}

std::optional<std::string> environment_variable(const char* name) {
  const char* value = ::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string program_file_name(std::string_view tool) {
  return std::string(tool);
}

void append_to_file(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error(path.string() + ": " + std::strerror(errno));
  const ssize_t written = ::write(fd, bytes.data(), bytes.size());
  const int error = errno;
  ::close(fd);
  if (written != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error(path.string() + ": " +
                             (written < 0 ? std::strerror(error) : "short write"));
  }
}

EndOutcome end_process(std::uint32_t pid, bool force) {
  // 0 and -1 (any value past INT_MAX) address groups of processes, 1 is init.
  if (pid <= 1 || pid > static_cast<std::uint32_t>(INT_MAX)) return EndOutcome::not_found;
  if (::kill(static_cast<pid_t>(pid), force ? SIGKILL : SIGTERM) == 0) return EndOutcome::ended;
  return errno == EPERM ? EndOutcome::denied : EndOutcome::not_found;
}

int run_on_own_streams(const std::filesystem::path& program, std::string_view arguments) {
  std::vector<std::string> words{program.string()};
  for (std::size_t at = 0; at < arguments.size();) {
    const auto start = arguments.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const auto end = arguments.find_first_of(" \t", start);
    words.emplace_back(arguments.substr(start, end - start));
    at = end == std::string_view::npos ? arguments.size() : end;
  }
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t child = -1;
  if (int e = ::posix_spawn(&child, words[0].c_str(), nullptr, nullptr, argv.data(), environ)) {
    throw std::runtime_error(words[0] + ": " + std::strerror(e));
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

}  // namespace sorvanelle::fake_tools
