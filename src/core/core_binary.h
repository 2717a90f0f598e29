#pragma once
// Finding the shipped core program and checking it against the manifest. No
// core program is started unless its file passed this check.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/core_manifest.h"
#include "app_handle/app.h"

namespace sorvanelle {

enum class CoreBinaryCheck {
  Accepted,  // the file's size and digest are those of its manifest entry
  Rejected,  // no entry for its name, or another size or digest
};

// The folders where mihomo.exe may be, most preferred first, without
// duplicates: <resources>/bin, <resources>/resources/bin, the same two under
// the executable's folder, then <working>/Windows/resources/bin,
// <working>/resources/bin and, in test builds, <working>/<source
// subfolder>/resources/bin. A folder that does not resolve is left out.
std::vector<std::filesystem::path> core_binary_candidates(App& app);

// Checks one file against `manifest`; changes nothing on disk. The error is
// "cannot inspect {label} at {path}: {cause}" when its metadata cannot be read
// (a missing file included) and "cannot hash {label} at {path}: {cause}" when
// it cannot be read. A file of the wrong size is never read.
Result<CoreBinaryCheck, std::string> verify_core_binary(const std::filesystem::path& path,
                                                        CoreManifest manifest = core_manifest());

// The file name used for `path` in messages: its final component, or
// "runtime binary" when there is none or it is not valid Unicode.
std::string core_binary_label(const std::filesystem::path& path);

// The first candidate that exists and is accepted. Every candidate is hashed
// afresh: nothing is cached between lookups.
std::optional<std::filesystem::path> find_core_binary(App& app,
                                                      CoreManifest manifest = core_manifest());

}  // namespace sorvanelle
