#include "platform/random.h"

#include <errno.h>
#include <sys/random.h>

#include "platform/posix/errno_text.h"

namespace sorvanelle::platform {

Result<void, std::string> fill_random(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    // getrandom returns at most 32 MiB per call and may be cut short by a signal.
    const ssize_t got = ::getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(posix::errno_text(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace sorvanelle::platform
