#include "platform/environment.h"

#include <stdlib.h>

#include "base/utf8.h"

namespace sorvanelle::platform {

std::optional<std::string> environment_variable(std::string_view name) {
  const char* value = ::getenv(std::string(name).c_str());
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace sorvanelle::platform
