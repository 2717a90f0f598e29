/*
 * Runs the preparation of a core configuration against a harness with its own application data
 * folder, then reads back the files it wrote. A call takes a mode, a host id, a host name and the
 * raw host text, reads the settings file, writes core_meta.json and the YAML file of the mode, and
 * returns a summary. The tests tie that summary to the files on disk, above all the secret, which
 * must be the same in both. Failures come back as error values, and some are detected only after a
 * file has been written.
 */
#include "config_builder/prepare_core_config.h"

#include <gtest/gtest.h>

#include <regex>

#include "base/json_reader.h"
#include "base/path_text.h"
#include "support/command_harness.h"

namespace sorvanelle {
namespace {

using test::CommandHarness;
using test::read_whole_file;
using test::write_whole_file;

constexpr const char* kTrojan = "trojan://pw@host.test:443";

// Returns the controller secret of a document, or an empty string if there is none. The line feeds
// in the pattern demand a whole line, and the 36 characters are the length of a UUID with its
// dashes.
std::string secret_line_value(const std::string& document) {
  static const std::regex kSecret("\nsecret: \"([0-9a-f-]{36})\"\n");
  std::smatch match;
  return std::regex_search(document, match, kSecret) ? match[1].str() : "";
}

TEST(PrepareCoreConfig, WritesTheFileOfTheModeAndCoreMeta) {
  struct Case {
    const char* mode;
    const char* file;
    bool tun;
  };
  // An empty or unknown mode is prepared as tun, and letter case does not matter, so just the
  // first case writes the proxy file.
  for (const Case c :
       {Case{"PROXY", "mihomo-proxy.yaml", false}, Case{"", "mihomo-tun.yaml", true},
        Case{"Tun", "mihomo-tun.yaml", true}, Case{"socks", "mihomo-tun.yaml", true}}) {
    SCOPED_TRACE(c.mode);
    CommandHarness h;
    auto prepared = prepare_core_config(h.app, {c.mode, "nl-1", "Нидерланды", kTrojan});
    ASSERT_TRUE(prepared) << config_error_text(prepared.error());
    const auto core = h.app_data_dir() / "core";
    const std::string config_path = path_text(core / c.file);
    EXPECT_EQ(prepared->mode, c.tun ? "tun" : "proxy");
    EXPECT_EQ(prepared->config_path, config_path);
    EXPECT_EQ(prepared->diagnostics.network_effect, c.tun);
    const std::string document = read_whole_file(core / c.file);
    EXPECT_EQ(document.find("\ntun:\n") != std::string::npos, c.tun);
    // The file has to match byte for byte, with two-space indentation and no final line feed.
    // Dumping the path through the JSON library escapes the backslashes of a Windows path as the
    // real file does.
    EXPECT_EQ(read_whole_file(core / "core_meta.json"),
              "{\n  \"core\": \"mihomo\",\n  \"binary\": \"mihomo.exe\",\n  \"configPath\": " +
                  nlohmann::json(config_path).dump() + "\n}");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(core)) ++files;
    EXPECT_EQ(files, 2u) << "no temporary files, no file of the other mode";
  }
}

TEST(PrepareCoreConfig, AnswersWhatItWrote) {
  CommandHarness h;
  // The leading spaces do not keep the link from being read, but the hash below covers them: it is
  // taken over the text as given, not trimmed.
  auto prepared = prepare_core_config(h.app, {"proxy", "nl-1", "NL", "  " + std::string(kTrojan)});
  ASSERT_TRUE(prepared);
  const std::string document = read_whole_file(h.app_data_dir() / "core" / "mihomo-proxy.yaml");
  const std::string secret = secret_line_value(document);
  ASSERT_FALSE(secret.empty()) << document;
  // An ordered object keeps the members in the sequence written here, so the comparison of the
  // dumps checks member order as well.
  nlohmann::ordered_json expected = {
      {"core", "mihomo"},
      {"mode", "proxy"},
      {"hostId", "nl-1"},
      {"hostName", "NL"},
      {"configPath", prepared->config_path},
      {"protocolConfigPath", nullptr},
      {"rawConfigHash", raw_config_hash("  " + std::string(kTrojan))},
      {"proxyCredentials", {{"username", "sorvanelle"}, {"password", secret}}},
      {"diagnostics",
       {{"routeFinal", "selected"},
        {"outboundCount", 3},
        {"proxyOutboundCount", 1},
        {"balancerMemberCount", 0},
        {"inboundMode", "proxy"},
        {"localEndpoint", "127.0.0.1:20809"},
        {"networkEffect", false}}},
      {"warnings", {"Config was successfully generated for Mihomo Core."}}};
  EXPECT_EQ(to_json(*prepared).dump(), expected.dump());
}

TEST(PrepareCoreConfig, EveryCallHasAFreshSecret) {
  CommandHarness h;
  auto first = prepare_core_config(h.app, {"tun", "a", "A", kTrojan});
  const auto path = h.app_data_dir() / "core" / "mihomo-tun.yaml";
  // Must be read before the second call, which overwrites the same file.
  const std::string first_secret = secret_line_value(read_whole_file(path));
  auto second = prepare_core_config(h.app, {"tun", "a", "A", kTrojan});
  ASSERT_TRUE(first && second);
  const std::string second_secret = secret_line_value(read_whole_file(path));
  EXPECT_NE(first_secret, second_secret);
  EXPECT_EQ(second->proxy_credentials->password, second_secret);
  // In the 8-4-4-4-12 layout the third group starts at index 14 (8 + 1 + 4 + 1), and its first
  // digit is the version.
  EXPECT_EQ(second_secret[14], '4') << "a version 4 UUID";
}

TEST(PrepareCoreConfig, ARejectedHostRewritesCoreMetaButNotTheConfiguration) {
  CommandHarness h;
  ASSERT_TRUE(prepare_core_config(h.app, {"tun", "a", "A", kTrojan}));
  const auto core = h.app_data_dir() / "core";
  const std::string before = read_whole_file(core / "mihomo-tun.yaml");
  // Makes core_meta.json name the proxy file. Without this step the last check would pass even if
  // the rejected call had left core_meta.json alone.
  ASSERT_TRUE(prepare_core_config(h.app, {"proxy", "a", "A", kTrojan}));

  auto rejected = prepare_core_config(h.app, {"tun", "b", "B", "ss://YWVz@host.test:8388"});
  ASSERT_FALSE(rejected);
  EXPECT_EQ(config_error_text(rejected.error()), "unsupported protocol or format");
  // The host is rejected before the YAML is replaced, so the configuration of the earlier tun call
  // survives unchanged.
  EXPECT_EQ(read_whole_file(core / "mihomo-tun.yaml"), before);
  EXPECT_NE(read_whole_file(core / "core_meta.json").find("mihomo-tun.yaml"), std::string::npos);
}

TEST(PrepareCoreConfig, ReadsTheSettingsAndIgnoresAnUnreadableFile) {
  {
    SCOPED_TRACE("whitelist settings");
    CommandHarness h;
    // The mode in the settings file does not override the one in the request: tun is asked for and
    // the tun file is written.
    write_whole_file(h.settings_path(),
                     R"({"splitTunnelingMode":"whitelist","excludedApps":[" app.exe ",""],)"
                     R"("bypassRu":false,"tunStack":"gvisor","mode":"proxy","killSwitch":true})");
    auto prepared = prepare_core_config(h.app, {"tun", "a", "A", kTrojan});
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->diagnostics.route_final, "DIRECT");
    const std::string doc = read_whole_file(h.app_data_dir() / "core" / "mihomo-tun.yaml");
    EXPECT_NE(doc.find("  stack: gvisor\n"), std::string::npos);
    EXPECT_NE(doc.find("  - PROCESS-NAME,app.exe,selected\n  - MATCH,DIRECT\n"), std::string::npos);
  }
  {
    SCOPED_TRACE("settings file that does not parse");
    CommandHarness h;
    // This is valid JSON with a member of the wrong type. The file is then ignored and the
    // defaults apply: system stack, Russian bypass on, everything else through the proxy.
    write_whole_file(h.settings_path(), "{\"bypassRu\": \"no\"}");
    auto prepared = prepare_core_config(h.app, {"tun", "a", "A", kTrojan});
    ASSERT_TRUE(prepared);
    const std::string doc = read_whole_file(h.app_data_dir() / "core" / "mihomo-tun.yaml");
    EXPECT_NE(doc.find("  stack: system\n"), std::string::npos);
    EXPECT_NE(doc.find("  - GEOIP,ru,DIRECT\n  - MATCH,selected\n"), std::string::npos);
  }
}

TEST(PrepareCoreConfig, FolderFailuresAnswerTheirErrors) {
  {
    CommandHarness h;
    // Replaces the folder lookup with one that fails, to show that its text is carried into the
    // error.
    h.app.roaming_app_data_dir = []() -> Result<std::filesystem::path, std::string> {
      return fail(std::string("no roaming folder"));
    };
    auto prepared = prepare_core_config(h.app, {"tun", "a", "A", kTrojan});
    ASSERT_FALSE(prepared);
    EXPECT_EQ(config_error_text(prepared.error()),
              "failed to resolve app data directory: no roaming folder");
  }
  {
    CommandHarness h;
    // A file in the place of the core folder makes writing fail without touching permissions.
    write_whole_file(h.app_data_dir() / "core", "a file where the folder should be");
    auto prepared = prepare_core_config(h.app, {"tun", "a", "A", kTrojan});
    ASSERT_FALSE(prepared);
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test;
    // the rest of the message is left open.
    EXPECT_EQ(config_error_text(prepared.error()).rfind("failed to write core config: ", 0), 0u);
  }
}

TEST(RawConfigHash, IsFnv1aWithLeadingZeros) {
  // The hash of empty input is the 64-bit FNV-1a offset basis, since no byte has been mixed in.
  EXPECT_EQ(raw_config_hash(""), "cbf29ce484222325");
  EXPECT_EQ(raw_config_hash("a"), "af63dc4c8601ec8c");
  EXPECT_EQ(raw_config_hash("foobar"), "85944171f73967e8");
  EXPECT_NE(raw_config_hash(" x"), raw_config_hash("x"));
  // About one hash in sixteen starts with a zero digit, so some 300 of these 5000 would come out
  // shorter than 16 characters if the padding were lost.
  for (int i = 0; i < 5000; ++i) {
    const std::string hash = raw_config_hash(std::to_string(i));
    ASSERT_EQ(hash.size(), 16u);
  }
}

}  // namespace
}  // namespace sorvanelle
