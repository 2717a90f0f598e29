#include "platform/posix/errno_text.h"

#include <string.h>

namespace sorvanelle::platform::posix {
namespace {

// strerror_r comes in two shapes: the XSI one fills the buffer and returns a
// status, the GNU one (glibc with _GNU_SOURCE, which g++ defines) returns the
// text, which may or may not live in the buffer. Overloading on the return
// type accepts whichever the C library declares.
[[maybe_unused]] std::string message_of(int status, const char* buffer, int code) {
  if (status != 0) return "Unknown error " + std::to_string(code);
  return buffer;
}

[[maybe_unused]] std::string message_of(const char* text, const char*, int code) {
  if (text == nullptr) return "Unknown error " + std::to_string(code);
  return text;
}

}  // namespace

std::string errno_text(int code) {
  char buffer[256] = {};
  return message_of(strerror_r(code, buffer, sizeof buffer), buffer, code);
}

}  // namespace sorvanelle::platform::posix
