/*
 * Matches the environment's chosen name against each point passed in and exits without running
 * destructors or atexit handlers.
 */
#include "runtime/crash_point.h"

#include <cstdlib>
#include <cstring>

#include "build_settings.h"

namespace sorvanelle {

void crash_point(const char* point) {
  if constexpr (build::kTestBuild) {
    const char* wanted = std::getenv("SORVANELLE_CRASH_AT");
    if (wanted != nullptr && std::strcmp(wanted, point) == 0) std::_Exit(137);
  }
}

}  // namespace sorvanelle
