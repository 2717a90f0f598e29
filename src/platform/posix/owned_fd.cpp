#include "platform/posix/owned_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/posix/errno_text.h"

namespace sorvanelle::platform::posix {

void Fd::reset() {
  if (value >= 0) ::close(value);
  value = -1;
}

Result<Pipe, std::string> open_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(errno_text(errno));
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

Result<void, std::string> read_ready_output(short output_events, short error_events, Fd& output,
                                            Fd& errors, ToolOutput& result) {
  std::array<char, 65536> chunk;
  for (int i = 0; i < 2; ++i) {
    Fd& source = i == 0 ? output : errors;
    if (source.value < 0 || (i == 0 ? output_events : error_events) == 0) continue;
    std::string& sink = i == 0 ? result.standard_output : result.standard_error;
    const ssize_t got = ::read(source.value, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(errno_text(errno));
    if (got == 0) {
      source.reset();
    } else {
      sink.append(chunk.data(), static_cast<std::size_t>(got));
    }
  }
  return {};
}

}  // namespace sorvanelle::platform::posix
