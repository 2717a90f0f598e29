#pragma once
// The update manifest the update host serves at its one endpoint:
//
//   {"version": "1.2.0", "notes": "...", "pub_date": "2026-01-31T12:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "..."},
//                  "windows-x86_64": {...}}}
//
// "notes" and "pub_date" may be missing or null. "signature" is the base64 of
// the whole minisign signature file of the package at "url". Read with the
// strict reader: a byte-order mark or a duplicated key refuses the manifest.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "updater/semantic_version.h"
#include "updater/updater_error.h"

namespace sorvanelle::updater {

// A manifest is a few hundred bytes; anything much larger is not one.
inline constexpr std::size_t kMaxManifestBytes = 256 * 1024;

struct ManifestRelease {
  std::string version_text;
  SemanticVersion version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;        // as written; checked when it is used
  std::string signature;  // as written: base64 of the signature file
};

// The release offered for `platform_key` ("linux-x86_64", ...). InvalidManifest
// for a body that is not such a record or whose version is not a semantic
// version; NoPlatform when the platform has no entry.
Result<ManifestRelease, UpdaterError> parse_update_manifest(std::string_view body,
                                                            std::string_view platform_key);

}  // namespace sorvanelle::updater
