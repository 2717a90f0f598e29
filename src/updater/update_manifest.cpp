#include "updater/update_manifest.h"

#include <tuple>

#include "base/json_reader.h"
#include "base/json_record.h"
#include "base/json_value.h"

namespace sorvanelle::updater {
namespace {

struct ManifestRecord {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  JsonValue platforms;
  static constexpr std::string_view json_name = "UpdateManifest";
  static constexpr auto json_fields() {
    return std::make_tuple(json_field("version", &ManifestRecord::version),
                           json_field("notes", &ManifestRecord::notes),
                           json_field("pub_date", &ManifestRecord::pub_date),
                           json_field("platforms", &ManifestRecord::platforms));
  }
};

struct PlatformRecord {
  std::string url;
  std::string signature;
  static constexpr std::string_view json_name = "PlatformUpdate";
  static constexpr auto json_fields() {
    return std::make_tuple(json_field("url", &PlatformRecord::url),
                           json_field("signature", &PlatformRecord::signature));
  }
};

UpdaterError invalid(std::string detail) {
  return {UpdaterErrorKind::InvalidManifest, std::move(detail)};
}

}  // namespace

Result<ManifestRelease, UpdaterError> parse_update_manifest(std::string_view body,
                                                            std::string_view platform_key) {
  if (body.size() > kMaxManifestBytes) return fail(invalid("larger than a manifest can be"));
  auto record = parse_as<ManifestRecord>(body);
  if (!record) return fail(invalid(record.error().text()));
  if (record->platforms.kind != JsonValue::Kind::Object) {
    return fail(invalid("\"platforms\" is not an object"));
  }
  const auto version = parse_semantic_version(record->version);
  if (!version) return fail(invalid("\"" + record->version + "\" is not a semantic version"));

  const JsonValue* entry = record->platforms.find(platform_key);
  if (entry == nullptr) {
    return fail(UpdaterError{UpdaterErrorKind::NoPlatform, std::string(platform_key)});
  }
  auto platform = from_json<PlatformRecord>(*entry);
  if (!platform) return fail(invalid(platform.error().text()));

  ManifestRelease release;
  release.version_text = record->version;
  release.version = *version;
  release.notes = std::move(record->notes);
  release.pub_date = std::move(record->pub_date);
  release.url = std::move(platform->url);
  release.signature = std::move(platform->signature);
  return release;
}

}  // namespace sorvanelle::updater
