#pragma once

#include <string>

#include "base/result.h"
#include "platform/sha256.h"

namespace sorvanelle::platform::posix {

// SHA-256 of an open file from its first byte, read in 64 KiB pieces. Uses
// pread, so the descriptor's own position is neither used nor moved.
Result<Sha256Digest, std::string> sha256_descriptor(int fd);

}  // namespace sorvanelle::platform::posix
