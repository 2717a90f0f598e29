/*
 * Sends the runtime commands through a command harness and compares their JSON answers with
 * literal text. The harness records policy and tray effects in one list, in the order they happen,
 * so a check covers both what a command answered and what it changed. Every test builds its own
 * harness with nothing connected, so stopping and disconnecting are tried here with nothing to
 * undo.
 */
#include "commands/runtime_commands.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/command_harness.h"

namespace sorvanelle {
namespace {

using test::Answer;
using test::CommandHarness;

TEST(RuntimeCommands, StartCoreReadsItsRequestByTheRecordsRules) {
  struct Case {
    const char* payload;
    std::string error;
  };
  // Columns count from the start of the payload. In the second case the text up to the inner
  // object takes 11 characters and the object 16, so the missing field is reported at the object's
  // closing brace, column 27.
  const Case cases[] = {
      {R"({})",
       "invalid args `request` for command `start_core`: command start_core missing "
       "required key request"},
      {R"({"request":{"mode":"proxy"}})",
       "invalid args `request` for command `start_core`: missing field `hostId` at line 1 column "
       "27"},
      {R"({"request":["proxy"]})",
       "invalid args `request` for command `start_core`: invalid length 1, expected struct "
       "StartCoreRequest with 2 elements at line 1 column 20"},
      {R"({"request":["tun","h"]})",
       "missing core binary: mihomo.exe; checked: "},  // a prefix: the candidates follow
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    CommandHarness h;
    const Answer answer = h.call("start_core", c.payload);
    EXPECT_FALSE(answer.ok);
    const std::string expected = test::string_answer(c.error);
    // Leaving out the last character of the expected text turns this into a prefix match, which
    // the missing-binary case needs because more text follows it.
    EXPECT_EQ(answer.json.substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1))
        << answer.json;
    EXPECT_TRUE(h.effects.events.empty()) << "a failed start changes neither policy nor tray";
  }
}

TEST(RuntimeCommands, StopWithNothingHeldStillClearsPolicyAndTray) {
  CommandHarness h;
  EXPECT_EQ(
      h.call("stop_core"),
      (Answer{true, R"({"core":"none","mode":"none","hostId":null,"running":false,"pid":null,)"
                    R"("message":"runtime already stopped","logPath":null,)"
                    R"("systemProxyEnabled":false,"proxyEndpoint":null})"}));
  // Comparing whole vectors fixes the order too: the policy goes before the tray changes.
  EXPECT_EQ(h.effects.events, (std::vector<std::string>{"policy removed", "tray disconnected"}));
}

TEST(RuntimeCommands, StatusCommandsWhileDisconnected) {
  CommandHarness h;
  EXPECT_EQ(
      h.call("get_core_runtime_status"),
      (Answer{true, R"({"core":"none","mode":"none","hostId":null,"running":false,"pid":null,)"
                    R"("message":"runtime stopped","logPath":null,)"
                    R"("systemProxyEnabled":false,"proxyEndpoint":null})"}));
  const std::string disconnected =
      R"({"version":"1.1.9","mode":"proxy","connectionState":"disconnected","selectedHostId":null,)"
      R"("core":{"tun":{"name":"mihomo","available":false,"running":false,"version":null},)"
      R"("proxy":{"name":"mihomo","available":false,"running":false,"version":null}}})";
  EXPECT_EQ(h.call("get_app_status"), (Answer{true, disconnected}));
  // The list spans both commands above, so together they may record just this one event.
  EXPECT_EQ(h.effects.events, std::vector<std::string>{"tray disconnected"});
  h.effects.events.clear();
  EXPECT_EQ(h.call("disconnect"), (Answer{true, disconnected}));
  EXPECT_EQ(h.effects.events, (std::vector<std::string>{"policy removed", "tray disconnected"}));
}

}  // namespace
}  // namespace sorvanelle
