#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"

namespace sorvanelle::platform {

// Fills `out` from the OS random source (BCryptGenRandom, getrandom). Values
// that guard something come from here, never from a seeded generator.
Result<void, std::string> fill_random(std::span<std::uint8_t> out);

}  // namespace sorvanelle::platform
