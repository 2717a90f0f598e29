#include "platform/internet_settings.h"

namespace sorvanelle::platform {

// The stand-in's proxy values live in its registry file and no running
// program reads them, so there is nobody to tell.
Result<void, std::string> notify_internet_settings_changed() {
  return {};
}

}  // namespace sorvanelle::platform
