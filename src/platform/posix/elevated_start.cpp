#include "platform/elevated_start.h"

namespace sorvanelle::platform {

std::intptr_t start_elevated(const std::filesystem::path&) {
  return 5;
}

}  // namespace sorvanelle::platform
