#include "platform/random.h"

#include <windows.h>
// Needs the types of windows.h.
#include <bcrypt.h>

#include <algorithm>

#include "platform/win32/system_error_text.h"

namespace sorvanelle::platform {

Result<void, std::string> fill_random(std::span<std::uint8_t> out) {
  // BCryptGenRandom takes a ULONG length.
  constexpr std::size_t kMaxChunk = 1u << 30;
  while (!out.empty()) {
    const std::size_t chunk = std::min(out.size(), kMaxChunk);
    const NTSTATUS status = BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(chunk),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status)) return fail(win32::ntstatus_text(status));
    out = out.subspan(chunk);
  }
  return {};
}

}  // namespace sorvanelle::platform
