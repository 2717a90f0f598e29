#pragma once
// The system's message for an errno value, as the errors of this layer carry it.

#include <string>

namespace sorvanelle::platform::posix {

// Thread-safe, unlike strerror: other threads may be formatting errors too.
std::string errno_text(int code);

}  // namespace sorvanelle::platform::posix
