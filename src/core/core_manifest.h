#pragma once
// The core manifest: the size and SHA-256 digest of each core program this
// build ships, by file name. The values are build settings.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/sha256.h"

namespace sorvanelle {

struct CoreManifestEntry {
  std::string_view file_name;  // lowercase, e.g. "mihomo.exe"
  std::uint64_t size = 0;
  // The lowercase hexadecimal digest with every character masked (see
  // mask_core_digest); empty for a program this build does not ship, whose
  // files are then never accepted.
  std::string_view masked_sha256;
};

using CoreManifest = std::span<const CoreManifestEntry>;

// This build's manifest: "mihomo.exe", "xray.exe", "sing-box.exe", in that order.
CoreManifest core_manifest();

// The entry whose file name equals `file_name` ignoring ASCII letter case.
std::optional<CoreManifestEntry> find_manifest_entry(CoreManifest manifest,
                                                     std::string_view file_name);

// The masked form of a digest text, as the manifest holds it (for manifests
// built by hand, such as those of tests); masking twice gives the text back.
std::string mask_core_digest(std::string_view digest_text);

// True when `digest` is the entry's digest. The expected text is unmasked only
// for this comparison and compared ignoring ASCII letter case.
bool digest_matches(const CoreManifestEntry& entry, const platform::Sha256Digest& digest);

// 64 lowercase hexadecimal characters.
std::string digest_hex(const platform::Sha256Digest& digest);

}  // namespace sorvanelle
