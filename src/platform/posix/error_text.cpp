#include "platform/error_text.h"

#include "base/utf8.h"
#include "platform/posix/errno_text.h"

namespace sorvanelle::platform {

std::string error_text(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == std::generic_category()) {
    return decode_utf8_lossy(posix::errno_text(error.value()));
  }
  return decode_utf8_lossy(error.message());
}

}  // namespace sorvanelle::platform
