#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace sorvanelle {

// The canonical lowercase text of a version 4 UUID made from 16 random bytes
// (version and variant bits are set here). The bytes must come from the OS
// random source (platform/random.h).
std::string uuid_v4_text(std::array<std::uint8_t, 16> random_bytes);

}  // namespace sorvanelle
