#include "core/core_binary.h"

#include <system_error>

#include "base/path_text.h"
#include "build_settings.h"
#include "platform/error_text.h"
#include "platform/sha256.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCoreFileName = "mihomo.exe";

template <typename Resolver>
std::optional<fs::path> resolve(const Resolver& resolver) {
  if (!resolver) return std::nullopt;
  auto folder = resolver();
  if (!folder) return std::nullopt;
  return std::move(*folder);
}

std::string failure_text(const char* what, const fs::path& path, const std::string& cause) {
  return std::string(what) + " " + core_binary_label(path) + " at " + path_text(path) + ": " +
         cause;
}

}  // namespace

std::vector<fs::path> core_binary_candidates(App& app) {
  std::vector<fs::path> found;
  if (auto resources = resolve(app.resource_dir)) {
    found.push_back(*resources / "bin" / kCoreFileName);
    found.push_back(*resources / "resources" / "bin" / kCoreFileName);
  }
  if (auto exe = resolve(app.executable_path); exe && exe->has_parent_path()) {
    const fs::path folder = exe->parent_path();
    found.push_back(folder / "bin" / kCoreFileName);
    found.push_back(folder / "resources" / "bin" / kCoreFileName);
  }
  if (auto working = resolve(app.working_dir)) {
    found.push_back(*working / "Windows" / "resources" / "bin" / kCoreFileName);
    found.push_back(*working / "resources" / "bin" / kCoreFileName);
    if (const std::string_view source = build::kCoreSourceSubfolder; !source.empty()) {
      found.push_back(*working / path_from_text(source) / "resources" / "bin" / kCoreFileName);
    }
  }

  // The installed layout often makes the resource folder the executable's
  // folder; each path is listed once, where it first appears. path's equality
  // compares component by component with letter case significant.
  std::vector<fs::path> candidates;
  for (auto& path : found) {
    bool seen = false;
    for (const auto& kept : candidates) seen = seen || kept == path;
    if (!seen) candidates.push_back(std::move(path));
  }
  return candidates;
}

std::string core_binary_label(const fs::path& path) {
  const fs::path name = path.filename();
  if (name.empty()) return "runtime binary";
  auto text = path_text_exact(name);
  return text ? *text : "runtime binary";
}

Result<CoreBinaryCheck, std::string> verify_core_binary(const fs::path& path,
                                                        CoreManifest manifest) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec) return fail(failure_text("cannot inspect", path, platform::error_text(ec)));

  const auto entry = find_manifest_entry(manifest, core_binary_label(path));
  if (!entry) return CoreBinaryCheck::Rejected;
  // A folder, pipe or device is not a shipped program, and opening a pipe
  // could block the lookup for good.
  if (!fs::is_regular_file(status)) return CoreBinaryCheck::Rejected;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return fail(failure_text("cannot inspect", path, platform::error_text(ec)));
  if (size != entry->size) return CoreBinaryCheck::Rejected;

  auto digest = platform::sha256_file(path);
  if (!digest) return fail(failure_text("cannot hash", path, digest.error()));
  return digest_matches(*entry, *digest) ? CoreBinaryCheck::Accepted : CoreBinaryCheck::Rejected;
}

std::optional<fs::path> find_core_binary(App& app, CoreManifest manifest) {
  for (auto& candidate : core_binary_candidates(app)) {
    auto check = verify_core_binary(candidate, manifest);
    if (!check || *check != CoreBinaryCheck::Accepted) continue;
    std::error_code ec;
    if (fs::exists(candidate, ec)) return std::move(candidate);
  }
  return std::nullopt;
}

}  // namespace sorvanelle
