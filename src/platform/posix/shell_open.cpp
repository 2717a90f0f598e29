#include "platform/shell_open.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "build_settings.h"
#include "platform/posix/errno_text.h"
#include "platform/posix/spawn_setup.h"

extern char** environ;

namespace sorvanelle::platform {
namespace {

// Relative entries of PATH are skipped: they would be looked up in whatever
// the working folder happens to be.
std::optional<std::filesystem::path> find_xdg_open() {
  const char* path = ::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest(path);
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    if (entry.empty() || entry.front() != '/') continue;
    std::filesystem::path candidate = std::filesystem::path(entry) / "xdg-open";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

using posix::SpawnSetup;

// No pipes: a browser that xdg-open starts may live on with whatever streams
// it inherited, and a pipe of ours would then never end.
int prepare(SpawnSetup& setup) {
  for (int fd : {0, 1, 2}) {
    const int flags = fd == 0 ? O_RDONLY : O_WRONLY;
    if (int e = posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null", flags, 0)) {
      return e;
    }
  }
  if (int e = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3)) return e;
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  if (int e = posix_spawnattr_setsigdefault(&setup.attributes, &all)) return e;
  if (int e = posix_spawnattr_setsigmask(&setup.attributes, &none)) return e;
  return posix_spawnattr_setflags(&setup.attributes,
                                  POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

Result<void, std::string> run_xdg_open(std::string_view link) {
  const std::string text(link);
  // A NUL would cut the argument short and open a different link.
  if (text.find('\0') != std::string::npos) return fail(posix::errno_text(EINVAL));
  const auto program = find_xdg_open();
  if (!program) return fail(std::string("xdg-open not found"));

  SpawnSetup setup;
  if (int e = prepare(setup)) return fail(posix::errno_text(e));
  const std::string program_text = program->string();
  char* argv[] = {const_cast<char*>(program_text.c_str()), const_cast<char*>(text.c_str()),
                  nullptr};
  pid_t child = 0;
  if (int e = ::posix_spawn(&child, program_text.c_str(), &setup.actions, &setup.attributes, argv,
                            environ)) {
    return fail(posix::errno_text(e));
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return fail(posix::errno_text(errno));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (WIFEXITED(status)) {
    return fail("xdg-open failed with exit code " + std::to_string(WEXITSTATUS(status)));
  }
  return fail("xdg-open ended by signal " + std::to_string(WTERMSIG(status)));
}

// Test builds record instead: a test must never start a browser.
Result<void, std::string> record_link(std::string_view link) {
  const char* file = ::getenv("SORVANELLE_OPENED_LINKS_FILE");
  if (file == nullptr || *file == '\0') {
    return fail(std::string("opening links is turned off in test builds"));
  }
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << link << '\n';
  out.flush();
  if (!out) return fail(std::string("cannot record the link in ") + file);
  return {};
}

}  // namespace

Result<void, std::string> open_with_shell(std::string_view link) {
  if constexpr (build::kTestBuild) {
    return record_link(link);
  } else {
    return run_xdg_open(link);
  }
}

}  // namespace sorvanelle::platform
