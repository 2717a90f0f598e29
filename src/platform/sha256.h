#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"

namespace sorvanelle::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 of a whole file, read in 64 KiB pieces (BCrypt; OpenSSL on POSIX).
// The error is the system's text.
Result<Sha256Digest, std::string> sha256_file(const std::filesystem::path& path);

}  // namespace sorvanelle::platform
