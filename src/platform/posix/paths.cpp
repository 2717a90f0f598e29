#include "platform/paths.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "base/utf8.h"
#include "platform/posix/errno_text.h"

namespace sorvanelle::platform {
namespace {

// Set and absolute (so not empty): a relative folder would move with the
// current folder, so the base-directory convention says to ignore it.
std::optional<std::filesystem::path> absolute_folder_from(const char* variable) {
  const char* value = ::getenv(variable);
  if (value == nullptr || *value != '/') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

Result<std::filesystem::path, std::string> roaming_app_data_dir() {
  if (auto folder = absolute_folder_from("XDG_CONFIG_HOME")) return *folder;
  if (auto home = absolute_folder_from("HOME")) return *home / ".config";
  return fail(std::string("neither XDG_CONFIG_HOME nor HOME is set to an absolute folder"));
}

std::filesystem::path temp_dir() {
  if (auto folder = absolute_folder_from("TMPDIR")) return *folder;
  return "/tmp";
}

Result<std::filesystem::path, std::string> executable_path() {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return fail(posix::errno_text(errno));
    // readlink truncates silently: a result that fills the buffer may be cut.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::optional<std::string>> process_arguments() {
  const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string bytes;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);

  // Each argument ends with a NUL; a program that rewrote its arguments may
  // leave the last one unterminated.
  std::vector<std::optional<std::string>> arguments;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    std::string argument = bytes.substr(start, end - start);
    if (is_valid_utf8(argument)) {
      arguments.emplace_back(std::move(argument));
    } else {
      arguments.emplace_back(std::nullopt);
    }
    start = end + 1;
  }
  return arguments;
}

}  // namespace sorvanelle::platform
