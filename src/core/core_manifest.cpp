#include "core/core_manifest.h"

#include <algorithm>
#include <array>

#include "base/ascii_case.h"
#include "build_settings.h"
#include "core_manifest_mihomo.h"

namespace sorvanelle {
namespace {

template <std::size_t N>
constexpr std::string_view literal_view(const char (&text)[N]) {
  return std::string_view(text, N - 1);
}

constexpr std::array kManifest = {
    CoreManifestEntry{"mihomo.exe", build::kCoreMihomoSize,
                      literal_view(build::kCoreMihomoSha256Masked)},
    CoreManifestEntry{"xray.exe", build::kCoreXraySize, literal_view(build::kCoreXraySha256Masked)},
    CoreManifestEntry{"sing-box.exe", build::kCoreSingBoxSize,
                      literal_view(build::kCoreSingBoxSha256Masked)},
};

}  // namespace

CoreManifest core_manifest() {
  return kManifest;
}

std::optional<CoreManifestEntry> find_manifest_entry(CoreManifest manifest,
                                                     std::string_view file_name) {
  for (const auto& entry : manifest) {
    if (equals_ignoring_ascii_case(entry.file_name, file_name)) return entry;
  }
  return std::nullopt;
}

std::string mask_core_digest(std::string_view digest_text) {
  std::string masked(digest_text);
  for (char& c : masked)
    c = static_cast<char>(static_cast<unsigned char>(c) ^ build::kCoreDigestMask);
  return masked;
}

bool digest_matches(const CoreManifestEntry& entry, const platform::Sha256Digest& digest) {
  // An empty entry must never match; the length test also guards a damaged
  // setting from matching a prefix.
  if (entry.masked_sha256.size() != digest.size() * 2) return false;
  return equals_ignoring_ascii_case(mask_core_digest(entry.masked_sha256), digest_hex(digest));
}

std::string digest_hex(const platform::Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (std::uint8_t byte : digest) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

}  // namespace sorvanelle
