#include "platform/console.h"

namespace sorvanelle::platform {

// POSIX streams have no text mode.
void use_binary_standard_streams() {}

}  // namespace sorvanelle::platform
