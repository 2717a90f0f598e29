#include "platform/elevation.h"

#include <unistd.h>

namespace sorvanelle::platform {

// The stand-in for an elevated token is root: it is what the firewall and
// start-up tasks would need on this side.
Result<bool, std::string> process_is_elevated() {
  return ::geteuid() == 0;
}

}  // namespace sorvanelle::platform
