#include "updater/update_manifest.h"

#include <gtest/gtest.h>

namespace sorvanelle::updater {
namespace {

TEST(UpdateManifest, TakesTheEntryOfThisPlatform) {
  const std::string body = R"({
    "version": "1.2.0",
    "notes": "Faster start",
    "pub_date": "2026-01-31T12:00:00Z",
    "platforms": {
      "windows-x86_64": {"url": "https://updates.sorvanelle.test/win", "signature": "d2lu"},
      "linux-x86_64": {"url": "https://updates.sorvanelle.test/linux", "signature": "bGlu"}
    },
    "extra": [1, 2, 3]
  })";
  auto release = parse_update_manifest(body, "linux-x86_64");
  ASSERT_TRUE(release) << updater_error_text(release.error());
  EXPECT_EQ(release->version_text, "1.2.0");
  EXPECT_EQ(release->version.minor, 2u);
  EXPECT_EQ(release->notes, "Faster start");
  EXPECT_EQ(release->pub_date, "2026-01-31T12:00:00Z");
  EXPECT_EQ(release->url, "https://updates.sorvanelle.test/linux");
  EXPECT_EQ(release->signature, "bGlu");

  auto bare = parse_update_manifest(
      R"({"version": "1.2.0", "notes": null, "platforms": {"linux-x86_64": {"url": "u", "signature": "s"}}})",
      "linux-x86_64");
  ASSERT_TRUE(bare) << updater_error_text(bare.error());
  EXPECT_FALSE(bare->notes);
  EXPECT_FALSE(bare->pub_date);
}

TEST(UpdateManifest, RefusesWhatIsNotAManifest) {
  const std::string entry = R"({"url": "https://u.test/p", "signature": "c2ln"})";
  const struct {
    const char* name;
    std::string body;
    UpdaterErrorKind kind;
  } rows[] = {
      {"not JSON", "<html>maintenance</html>", UpdaterErrorKind::InvalidManifest},
      {"byte-order mark",
       "\xEF\xBB\xBF{\"version\": \"1.2.0\", \"platforms\": {\"linux-x86_64\": " + entry + "}}",
       UpdaterErrorKind::InvalidManifest},
      {"duplicated version",
       R"({"version": "1.2.0", "version": "0.1.0", "platforms": {"linux-x86_64": )" + entry + "}}",
       UpdaterErrorKind::InvalidManifest},
      {"duplicated platform",
       R"({"version": "1.2.0", "platforms": {"linux-x86_64": )" + entry + R"(, "linux-x86_64": )" +
           entry + "}}",
       UpdaterErrorKind::InvalidManifest},
      {"no version", R"({"platforms": {"linux-x86_64": )" + entry + "}}",
       UpdaterErrorKind::InvalidManifest},
      {"version a number", R"({"version": 120, "platforms": {"linux-x86_64": )" + entry + "}}",
       UpdaterErrorKind::InvalidManifest},
      {"version not semantic",
       R"({"version": "v1.2", "platforms": {"linux-x86_64": )" + entry + "}}",
       UpdaterErrorKind::InvalidManifest},
      {"platforms an array", R"({"version": "1.2.0", "platforms": [)" + entry + "]}",
       UpdaterErrorKind::InvalidManifest},
      {"entry without signature",
       R"({"version": "1.2.0", "platforms": {"linux-x86_64": {"url": "https://u.test/p"}}})",
       UpdaterErrorKind::InvalidManifest},
      {"only another platform",
       R"({"version": "1.2.0", "platforms": {"windows-x86_64": )" + entry + "}}",
       UpdaterErrorKind::NoPlatform},
      {"oversized", std::string(kMaxManifestBytes + 1, ' '), UpdaterErrorKind::InvalidManifest},
      {"a NUL byte after the manifest",
       R"({"version": "1.2.0", "platforms": {"linux-x86_64": )" + entry + "}}" +
           std::string(1, '\0') + R"({"version": "9.9.9"})",
       UpdaterErrorKind::InvalidManifest},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto release = parse_update_manifest(row.body, "linux-x86_64");
    ASSERT_FALSE(release);
    EXPECT_EQ(release.error().kind, row.kind) << updater_error_text(release.error());
  }
}

}  // namespace
}  // namespace sorvanelle::updater
