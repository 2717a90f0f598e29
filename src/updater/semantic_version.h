#pragma once
// Release versions as the update manifest and the running program name them:
// "MAJOR.MINOR.PATCH", optionally followed by "-" and pre-release identifiers
// and "+" and build metadata, by the Semantic Versioning 2.0.0 rules.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvanelle::updater {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  // Dot-separated identifiers after "-"; empty for a release.
  std::vector<std::string> pre_release;
  // After "+"; kept for display only, never compared.
  std::string build;
};

// Empty when `text` is not a version: no "v" prefix, no leading zeros in
// numbers, no empty identifiers, nothing but [0-9A-Za-z-] in identifiers.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Negative, zero or positive as `a` is older than, equal to (build metadata
// aside) or newer than `b`. A pre-release is older than its release.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace sorvanelle::updater
