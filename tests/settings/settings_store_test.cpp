/*
 * Checks how the settings file is read and saved and which effects follow a save. Most tests go
 * through the get_settings and save_settings commands of a fresh harness and compare the exact
 * JSON text that a caller receives, with errors as JSON strings. Expected records come from two
 * constants, because a missing file answers the defaults while a key missing from an existing file
 * answers null. The last test calls the store directly from several threads to show that a reader
 * never meets a half-written file.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/json_reader.h"
#include "platform/read_file.h"
#include "support/command_harness.h"

namespace sorvanelle {
namespace {

using test::Answer;
using test::CommandHarness;
using test::read_whole_file;
using test::write_whole_file;

// The answer when there is no file. It is compared as text, so the order of the keys and the
// absence of spaces count as well.
constexpr const char* kDefaults =
    R"({"subscriptionUrl":null,"mode":"tun","selectedHostId":null,"language":"ru",)"
    R"("theme":"system","bypassRu":true,"customDirectDomains":[],"excludedApps":[],)"
    R"("developerMode":false,"autostart":true,"killSwitch":false,"dnsLeakProtection":false,)"
    R"("splitTunnelingMode":"blacklist","tunStack":"system"})";

// The answer for a file that sets no known key. The layout has to stay compact, because
// all_null_but looks for `"key":null` without spaces.
constexpr const char* kAllNull =
    R"({"subscriptionUrl":null,"mode":null,"selectedHostId":null,"language":null,)"
    R"("theme":null,"bypassRu":null,"customDirectDomains":null,"excludedApps":null,)"
    R"("developerMode":null,"autostart":null,"killSwitch":null,"dnsLeakProtection":null,)"
    R"("splitTunnelingMode":null,"tunStack":null})";

// kAllNull with `"key":null` replaced by `"key":value`.
std::string all_null_but(const std::string& key, const std::string& value) {
  // The value is JSON text and brings its own quotes: "mode" with R"("proxy")" turns "mode":null
  // into "mode":"proxy". The key has to be one of those in kAllNull; for any other, find gives
  // npos and replace throws.
  std::string record = kAllNull;
  const std::string unset = "\"" + key + "\":null";
  record.replace(record.find(unset), unset.size(), "\"" + key + "\":" + value);
  return record;
}

TEST(SettingsStore, NoFileAnswersTheDefaultsAndWritesNothing) {
  CommandHarness h;
  EXPECT_EQ(h.call("get_settings"), (Answer{true, kDefaults}));
  // Reading must not even create the application data folder.
  EXPECT_FALSE(std::filesystem::exists(h.app_data_dir()));
}

// The page shows these defaults until the native side answers.
TEST(SettingsStore, ThePagesDefaultsAreTheseDefaults) {
  // The page's file is compared byte for byte with the native text, so a change to a default, to
  // the order of the keys or to the layout has to be made on both sides.
  auto page = platform::read_file(SORVANELLE_PAGE_DEFAULT_SETTINGS);
  ASSERT_TRUE(page) << page.error();
  auto native = settings_to_pretty_json(default_settings());
  ASSERT_TRUE(native) << native.error();
  EXPECT_EQ(*page, *native);
}

TEST(SettingsStore, ReadsTheFileUnchangedOrFailsWithItsError) {
  struct Case {
    const char* name;
    // A std::string and not a C string, because one case holds a NUL byte: a record of 14 bytes,
    // the NUL and a second record of 16 bytes make up the 31 given as its length.
    std::string content;
    Answer answer;
  };
  // Columns count from 1 and, for a value of the wrong type, point at its last character: in
  // {"bypassRu":"true"} the text "true" fills columns 13 to 18, hence column 18. A number too
  // large for a double is harmless under an unknown key but an error where a boolean belongs. An
  // array is taken by position, so it needs all 14 elements.
  const Case cases[] = {
      {"empty object: nothing filled in", "{}", {true, kAllNull}},
      {"whitespace around the value", " \n{}\n\t", {true, kAllNull}},
      {"texts kept as written", R"({"mode":"PROXY"})", {true, all_null_but("mode", R"("PROXY")")}},
      {"lists kept as written",
       R"({"excludedApps":[" a.exe",""]})",
       {true, all_null_but("excludedApps", R"([" a.exe",""])")}},
      {"unknown key skipped", R"({"Mode":"proxy"})", {true, kAllNull}},
      {"unknown key skipped whatever its number",
       R"({"note":1e400,"mode":"proxy","big":100000000000000000000000})",
       {true, all_null_but("mode", R"("proxy")")}},
      {"array of fourteen",
       R"([null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       {true, kAllNull}},
      {"empty array",
       "[]",
       {false, test::string_answer("failed to parse settings: invalid length 0, expected struct "
                                   "AppSettings with 14 elements at line 1 column 2")}},
      {"string for a bool",
       R"({"bypassRu":"true"})",
       {false,
        test::string_answer("failed to parse settings: invalid type: string \"true\", expected "
                            "a boolean at line 1 column 18")}},
      {"duplicated key",
       "{\"mode\":\"tun\",\n\"mode\":\"proxy\"}",
       {false, test::string_answer(
                   "failed to parse settings: duplicate field `mode` at line 2 column 6")}},
      {"not a record",
       "true",
       {false,
        test::string_answer("failed to parse settings: invalid type: boolean `true`, expected "
                            "struct AppSettings at line 1 column 4")}},
      {"byte-order mark",
       "\xEF\xBB\xBF{}",
       {false,
        test::string_answer("failed to parse settings: a byte-order mark is not allowed at line 1 "
                            "column 1")}},
      {"number beyond a double for a bool",
       R"({"bypassRu":1e400})",
       {false,
        test::string_answer("failed to parse settings: invalid type: floating point `1e400`, "
                            "expected a boolean at line 1 column 17")}},
      {"NUL byte after the record",
       std::string("{\"mode\":\"tun\"}\0{\"mode\":\"proxy\"}", 31),
       {false, test::string_answer(
                   "failed to parse settings: a NUL byte is not allowed at line 1 column 15")}},
      {"bytes that are not UTF-8",
       "{\"theme\":\"\xFF\"}",
       {false, test::string_answer("failed to read settings: stream did not contain valid UTF-8")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandHarness h;
    write_whole_file(h.settings_path(), c.content);
    EXPECT_EQ(h.call("get_settings"), c.answer);
    EXPECT_EQ(read_whole_file(h.settings_path()), c.content) << "the file must stay untouched";
  }
}

TEST(SettingsStore, AFolderNamedLikeTheFileIsAReadError) {
  CommandHarness h;
  // The last part of the path becomes a folder too. Something exists there, so this must be an
  // error and not the defaults given for a missing file.
  std::filesystem::create_directories(h.settings_path());
  const Answer answer = h.call("get_settings");
  EXPECT_FALSE(answer.ok);
  const std::string prefix = "\"failed to read settings: ";
  EXPECT_EQ(answer.json.substr(0, prefix.size()), prefix) << answer.json;
  // The text after the prefix comes from the system, so its wording is left open. The 1 stands for
  // the closing quote: anything longer has at least one character of reason.
  EXPECT_GT(answer.json.size(), prefix.size() + 1);
}

TEST(SettingsStore, SaveWritesThePrettyFileAndRoundTrips) {
  CommandHarness h;
  // Two fields are null on purpose: a save has to keep them unset and not put defaults in their
  // place.
  const std::string record =
      R"({"subscriptionUrl":"https://sub.sorvanelle.test/s/abc","mode":"proxy",)"
      R"("selectedHostId":null,"language":"en","theme":"dark","bypassRu":false,)"
      R"("customDirectDomains":["a.test","b.test"],"excludedApps":[],"developerMode":null,)"
      R"("autostart":null,"killSwitch":true,"dnsLeakProtection":false,)"
      R"("splitTunnelingMode":"whitelist","tunStack":"gvisor"})";
  EXPECT_EQ(h.call("save_settings", std::string(R"({"settings":)") + record + "}"),
            (Answer{true, record}));
  // The file is indented by two spaces, keeps an empty list on one line, writes unset fields as
  // null and ends without a line break, while the command answers with the compact form.
  EXPECT_EQ(read_whole_file(h.settings_path()),
            "{\n"
            "  \"subscriptionUrl\": \"https://sub.sorvanelle.test/s/abc\",\n"
            "  \"mode\": \"proxy\",\n"
            "  \"selectedHostId\": null,\n"
            "  \"language\": \"en\",\n"
            "  \"theme\": \"dark\",\n"
            "  \"bypassRu\": false,\n"
            "  \"customDirectDomains\": [\n"
            "    \"a.test\",\n"
            "    \"b.test\"\n"
            "  ],\n"
            "  \"excludedApps\": [],\n"
            "  \"developerMode\": null,\n"
            "  \"autostart\": null,\n"
            "  \"killSwitch\": true,\n"
            "  \"dnsLeakProtection\": false,\n"
            "  \"splitTunnelingMode\": \"whitelist\",\n"
            "  \"tunStack\": \"gvisor\"\n"
            "}");
  EXPECT_EQ(h.call("get_settings"), (Answer{true, record}));
}

TEST(SettingsStore, SaveDropsUnknownKeysAndDoesNotMergeWithTheOldFile) {
  CommandHarness h;
  write_whole_file(h.settings_path(), R"({"Mode":"proxy","theme":"dark"})");
  // The old file sets a theme and the request does not, so theme has to come out as null: the new
  // record replaces the old one whole.
  EXPECT_TRUE(h.call("save_settings", R"({"settings":{"mode":"tun"}})").ok);
  const std::string file = read_whole_file(h.settings_path());
  EXPECT_EQ(file.find("\"Mode\""), std::string::npos);
  EXPECT_NE(file.find("\"theme\": null"), std::string::npos);
  EXPECT_NE(file.find("\"mode\": \"tun\""), std::string::npos);
}

TEST(SettingsStore, SaveRunsItsEffectsInOrder) {
  struct Case {
    const char* name;
    const char* settings;
    bool core_running;
    // The complete list in order, so an effect that is missing, extra or out of place fails the
    // case.
    std::vector<std::string> events;
  };
  // Unset and false differ for autostart: unset gives no autostart event, while false asks for
  // removal even if nothing was set before. The policy and tray events come after the runtime
  // check because they follow its answer.
  const Case cases[] = {
      {"autostart unset leaves the logon task alone",
       R"({})",
       false,
       {"check runtime", "policy removed", "tray disconnected"}},
      {"autostart false removes the task on every save",
       R"({"autostart":false})",
       false,
       {"autostart off", "check runtime", "policy removed", "tray disconnected"}},
      {"core running: policy applied",
       R"({"autostart":true,"killSwitch":true})",
       true,
       {"autostart on", "check runtime", "policy applied", "tray connected"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandHarness h;
    // Decides what the harness reports when the save asks whether a core runs.
    h.effects.running = c.core_running;
    EXPECT_TRUE(h.call("save_settings", std::string(R"({"settings":)") + c.settings + "}").ok);
    EXPECT_EQ(h.effects.events, c.events);
  }
}

TEST(SettingsStore, AFailingAutostartDoesNotFailTheSave) {
  CommandHarness h;
  // The save still answers ok and leaves its file, so a failing logon task never costs the user
  // the settings.
  h.effects.autostart_error = "schtasks create failed: access denied";
  EXPECT_TRUE(h.call("save_settings", R"({"settings":{"autostart":true}})").ok);
  EXPECT_TRUE(std::filesystem::exists(h.settings_path()));
}

TEST(SettingsStore, FailedSavesAnswerTheirErrorAndTouchNothingElse) {
  {
    SCOPED_TRACE("application data folder not resolvable");
    CommandHarness h;
    // Without this folder there is no path for the settings. Both commands have to report that;
    // get_settings must not fall back to the defaults as it does for a missing file.
    h.app.roaming_app_data_dir = []() -> Result<std::filesystem::path, std::string> {
      return fail(std::string("no roaming folder"));
    };
    EXPECT_EQ(h.call("save_settings", R"({"settings":{"autostart":true}})"),
              (Answer{false, test::string_answer(
                                 "failed to resolve app data directory: no roaming folder")}));
    EXPECT_EQ(h.call("get_settings"),
              (Answer{false, test::string_answer(
                                 "failed to resolve app data directory: no roaming folder")}));
    // The request turned autostart on, so an effect that ran despite the failure would show up
    // here.
    EXPECT_TRUE(h.effects.events.empty());
  }
  {
    SCOPED_TRACE("folder cannot be created: a file is in the way");
    CommandHarness h;
    // A plain file serves as the roaming folder, so no folder can be created below it and the
    // write fails before any effect runs.
    write_whole_file(h.roaming.path() / "blocker", "x");
    h.app.roaming_app_data_dir = [dir = h.roaming.path() /
                                        "blocker"]() -> Result<std::filesystem::path, std::string> {
      return dir;
    };
    const Answer answer = h.call("save_settings", R"({"settings":{}})");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json.rfind("\"failed to write settings: ", 0), 0u) << answer.json;
    EXPECT_TRUE(h.effects.events.empty());
  }
}

TEST(SettingsStore, ConcurrentSavesNeverLeaveAFileThatDoesNotParse) {
  CommandHarness h;
  // Puts a complete file in place before the threads start, so the reader has something to parse
  // from its first round.
  ASSERT_TRUE(save_settings_file(h.app, default_settings()));
  std::atomic<bool> stop{false};
  // A torn or half-written file would fail to parse. (A read that collides
  // with a replace can fail on Windows with a sharing violation; that is no
  // damage to the file and is not what this test is about.)
  std::atomic<int> unreadable{0};
  // Written by the reader thread alone, and only for the first failure, then read after that
  // thread is joined, so it needs no lock.
  std::string first_error;
  std::thread reader([&] {
    while (!stop) {
      auto loaded = load_settings(h.app);
      if (!loaded && loaded.error().kind == SettingsErrorKind::Parse && unreadable++ == 0) {
        first_error = settings_error_text(loaded.error());
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::vector<std::thread> writers;
  // Three writers with 40 saves each, 120 in all, compete for the same file.
  for (int w = 0; w < 3; ++w) {
    writers.emplace_back([&h, w] {
      AppSettings s = default_settings();
      for (int i = 0; i < 40; ++i) {
        s.selected_host_id = "host-" + std::to_string(w) + "-" + std::to_string(i);
        // The list grows from 0 to 39 items, so the saves differ in length and a file mixed from
        // two of them would hardly parse.
        s.custom_direct_domains = std::vector<std::string>(static_cast<std::size_t>(i), "x.test");
        auto saved = save_settings_file(h.app, s);
        // Inside the lambda a failed ASSERT ends this writer only; the other threads run on and
        // are still joined.
        ASSERT_TRUE(saved) << settings_error_text(saved.error());
      }
    });
  }
  // The writers are joined before `stop` is set, so the reader keeps reading for as long as
  // anything is saved. The reader is joined before its results are looked at.
  for (auto& t : writers) t.join();
  stop = true;
  reader.join();
  EXPECT_EQ(unreadable.load(), 0) << first_error;
  // Once every save is done, the folder may hold settings.json alone; any other name is counted as
  // a leftover.
  std::size_t leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(h.app_data_dir())) {
    if (entry.path().filename() != "settings.json") ++leftovers;
  }
  EXPECT_EQ(leftovers, 0u) << "temporary files left behind";
}

}  // namespace
}  // namespace sorvanelle
