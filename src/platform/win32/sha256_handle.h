#pragma once

#include <string>

#include "base/result.h"
#include "platform/sha256.h"

namespace sorvanelle::platform::win32 {

// SHA-256 of an open file from its first byte, read in 64 KiB pieces.
Result<Sha256Digest, std::string> sha256_handle(void* file);

}  // namespace sorvanelle::platform::win32
