// system-proxy-backup.json: where it lives, its exact text, and the reader's
// two accepted forms and its refusals.

#include "runtime/proxy_backup_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/json_record.h"
#include "build_settings.h"
#include "platform/read_file.h"
#include "support/command_harness.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;

std::string shown(const SystemProxyBackup& values) {
  return to_json(values).dump();
}

TEST(ProxyBackupPath, AppDataFolderOrTheTemporaryFallback) {
  test::CommandHarness h;
  EXPECT_EQ(proxy_backup_path(h.app),
            h.roaming.path() / build::kAppIdentifier / "system-proxy-backup.json");

  h.app.roaming_app_data_dir = []() -> Result<fs::path, std::string> {
    return fail(std::string("no profile"));
  };
  EXPECT_EQ(proxy_backup_path(h.app), h.temp.path() / "SorvanelleVPN" / "system-proxy-backup.json");
}

TEST(WriteProxyBackup, WritesTheFiveKeysPrettyWithNullsAndNoFinalLineFeed) {
  const struct {
    const char* name;
    SystemProxyBackup values;
    std::string text;
  } rows[] = {
      {"every value",
       {1, "corp.test:8080", "<local>", "http://wpad.test/\"x\".pac", 0},
       "{\n"
       "  \"proxyEnable\": 1,\n"
       "  \"proxyServer\": \"corp.test:8080\",\n"
       "  \"proxyOverride\": \"<local>\",\n"
       "  \"autoConfigUrl\": \"http://wpad.test/\\\"x\\\".pac\",\n"
       "  \"autoDetect\": 0\n"
       "}"},
      {"no values at all",
       {},
       "{\n"
       "  \"proxyEnable\": null,\n"
       "  \"proxyServer\": null,\n"
       "  \"proxyOverride\": null,\n"
       "  \"autoConfigUrl\": null,\n"
       "  \"autoDetect\": null\n"
       "}"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::ScratchDir scratch("sorvanelle-backup");
    // Neither folder exists yet; an older backup is replaced.
    const fs::path path = scratch.path() / "a" / "b" / "system-proxy-backup.json";
    ASSERT_TRUE(write_proxy_backup(path, {0, "old", "old", "old", 9}));

    auto written = write_proxy_backup(path, row.values);

    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(test::read_whole_file(path), row.text);
    auto read = read_proxy_backup(path);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(shown(*read), shown(row.values));
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()),
              1)
        << "a temporary file was left behind";
  }
}

TEST(WriteProxyBackup, FailsWhenTheFolderCannotBeMade) {
  test::ScratchDir scratch("sorvanelle-backup");
  test::write_whole_file(scratch.path() / "taken", "a file, not a folder");

  auto written = write_proxy_backup(scratch.path() / "taken" / "system-proxy-backup.json", {});

  ASSERT_FALSE(written);
  EXPECT_FALSE(written.error().empty());
}

TEST(ReadProxyBackup, TakesTheObjectInAnyOrderOrTheFiveElementArray) {
  const SystemProxyBackup user{1, "corp.test:8080", "<local>", std::nullopt, 0};
  const struct {
    const char* name;
    std::string text;
    SystemProxyBackup values;
  } rows[] = {
      {"object in field order",
       R"({"proxyEnable":1,"proxyServer":"corp.test:8080","proxyOverride":"<local>",)"
       R"("autoConfigUrl":null,"autoDetect":0})",
       user},
      {"object in another order, a key missing, an unknown key",
       R"({"autoDetect":0,"note":[1,{"x":2}],"proxyOverride":"<local>",)"
       R"("proxyServer":"corp.test:8080","proxyEnable":1})",
       user},
      {"array in field order", R"([1,"corp.test:8080","<local>",null,0])", user},
      {"empty object", "{}", {}},
      {"largest number",
       R"({"proxyEnable":4294967295})",
       {4294967295u, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::ScratchDir scratch("sorvanelle-backup");
    const fs::path path = scratch.path() / "system-proxy-backup.json";
    test::write_whole_file(path, row.text);

    auto read = read_proxy_backup(path);

    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(shown(*read), shown(row.values));
  }
}

TEST(ReadProxyBackup, RefusalsAreTheReadersTexts) {
  const struct {
    const char* name;
    std::string text;
    std::string error;
  } rows[] = {
      {"four elements", R"([1,"a","b",null])",
       "invalid length 4, expected struct SystemProxyBackup with 5 elements at line 1 column 16"},
      {"six elements", R"([1,"a","b",null,0,0])",
       "invalid length 6, expected struct SystemProxyBackup with 5 elements at line 1 column 20"},
      {"a string", R"("backup")",
       "invalid type: string \"backup\", expected struct SystemProxyBackup at line 1 column 8"},
      {"a number as text", R"({"proxyEnable":"1"})",
       "invalid type: string \"1\", expected u32 at line 1 column 18"},
      {"a negative number", R"({"autoDetect":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 16"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::ScratchDir scratch("sorvanelle-backup");
    const fs::path path = scratch.path() / "system-proxy-backup.json";
    test::write_whole_file(path, row.text);

    auto read = read_proxy_backup(path);

    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), row.error);
  }
}

// What the strict reader refuses beyond the record's shape; its own tests
// pin the texts.
TEST(ReadProxyBackup, RefusesWhatTheStrictReaderRefuses) {
  const struct {
    const char* name;
    std::string text;
  } rows[] = {
      {"a repeated key", R"({"proxyEnable":1,"proxyEnable":0})"},
      {"a byte-order mark", "\xEF\xBB\xBF{}"},
      {"not JSON", "proxyEnable=1"},
      {"empty file", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::ScratchDir scratch("sorvanelle-backup");
    const fs::path path = scratch.path() / "system-proxy-backup.json";
    test::write_whole_file(path, row.text);

    auto read = read_proxy_backup(path);

    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), parse_as<SystemProxyBackup>(row.text).error().text());
  }
}

TEST(ReadProxyBackup, AMissingFileIsTheSystemsText) {
  test::ScratchDir scratch("sorvanelle-backup");
  const fs::path path = scratch.path() / "system-proxy-backup.json";

  auto read = read_proxy_backup(path);

  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), platform::read_file(path).error());
}

}  // namespace
}  // namespace sorvanelle
