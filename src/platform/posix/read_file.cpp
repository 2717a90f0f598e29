#include "platform/read_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/errno_text.h"

namespace sorvanelle::platform {

Result<void, std::string> read_file_pieces(const std::filesystem::path& path,
                                           const std::function<bool(std::string_view)>& sink) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(posix::errno_text(errno));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      // A folder opens fine and fails here, with EISDIR.
      const int error = errno;
      ::close(fd);
      return fail(posix::errno_text(error));
    }
    if (got == 0 || !sink(std::string_view(buffer, static_cast<std::size_t>(got)))) break;
  }
  ::close(fd);
  return {};
}

}  // namespace sorvanelle::platform
