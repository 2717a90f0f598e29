#include "subscription/raw_config.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json_reader.h"

namespace sorvanelle {
namespace {

JsonValue parsed(std::string_view text) {
  auto value = parse_json(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : JsonValue{};
}

TEST(XrayOutboundTest, ChecksVlessAndHysteria2Fields) {
  const struct {
    const char* name;
    const char* outbound;
    bool passes;
  } cases[] = {
      {"vless complete",
       R"({"protocol":"vless","settings":{"vnext":[{"address":"h.test","port":443,"users":[{"id":"u"}]}]}})",
       true},
      {"vless port 0",
       R"({"protocol":"vless","settings":{"vnext":[{"address":"h.test","port":0,"users":[{"id":"u"}]}]}})",
       true},
      {"vless port 65536",
       R"({"protocol":"vless","settings":{"vnext":[{"address":"h.test","port":65536,"users":[{"id":"u"}]}]}})",
       false},
      {"vless port 443.0",
       R"({"protocol":"vless","settings":{"vnext":[{"address":"h.test","port":443.0,"users":[{"id":"u"}]}]}})",
       false},
      {"vless port as text",
       R"({"protocol":"vless","settings":{"vnext":[{"address":"h.test","port":"443","users":[{"id":"u"}]}]}})",
       false},
      {"vless empty address",
       R"({"protocol":"vless","settings":{"vnext":[{"address":"","port":443,"users":[{"id":"u"}]}]}})",
       false},
      {"vless empty id",
       R"({"protocol":"vless","settings":{"vnext":[{"address":"h.test","port":443,"users":[{"id":""}]}]}})",
       false},
      {"vless no vnext", R"({"protocol":"vless","settings":{}})", false},
      {"hysteria2 flat",
       R"({"protocol":"hysteria2","server":"h.test","server_port":443,"password":"p"})", true},
      {"hysteria2 in settings",
       R"({"protocol":"hysteria2","settings":{"server":"h.test","port":443,"auth":"p"}})", true},
      {"hysteria2 port 0",
       R"({"protocol":"hysteria2","server":"h.test","server_port":0,"password":"p"})", false},
      {"hysteria2 port 70000 (no upper bound)",
       R"({"protocol":"hysteria2","server":"h.test","server_port":70000,"password":"p"})", true},
      {"hysteria2 port 443.0",
       R"({"protocol":"hysteria2","server":"h.test","server_port":443.0,"password":"p"})", false},
      // A member that is present hides the settings fallback, even when empty.
      {"hysteria2 empty server member",
       R"({"protocol":"hysteria2","server":"","settings":{"server":"h.test","port":1,"auth":"p"}})",
       false},
      {"type hysteria2 without protocol",
       R"({"type":"hysteria2","server":"h.test","server_port":1})", false},
      {"type hysteria2 complete",
       R"({"type":"hysteria2","server":"h.test","server_port":1,"password":"p"})", true},
      {"trojan without settings", R"({"protocol":"trojan"})", true},
      {"tuic", R"({"protocol":"tuic"})", true},
      {"protocol is case-sensitive", R"({"protocol":"VLESS"})", false},
      {"freedom", R"({"protocol":"freedom"})", false},
      {"no protocol", R"({"tag":"x"})", false},
      {"not an object", R"("vless")", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(passes_xray_outbound_test(parsed(c.outbound)), c.passes);
  }
}

TEST(IsUsableRawConfig, AcceptsWhatTheBuilderCanUse) {
  const struct {
    const char* name;
    std::string raw;
    bool usable;
  } cases[] = {
      {"vless link", "vless://id@h.test:443", true},
      {"upper-case trojan link with blanks", "  TROJAN://p@h.test:443\n", true},
      {"hysteria2 link", "hysteria2://p@h.test:443", true},
      {"hy2 link", "hy2://p@h.test:443", false},
      {"vmess link", "vmess://eyJ9", false},
      {"ss link", "ss://YWVzOnA@h.test:1", false},
      {"Clash line", "- name: DE", false},
      {"not JSON", "{oops", false},
      {"outbounds with a passing one",
       R"({"outbounds":[{"protocol":"freedom"},{"protocol":"vmess"}]})", true},
      {"outbounds without a passing one", R"({"outbounds":[{"protocol":"freedom"}]})", false},
      {"outbounds not an array", R"({"outbounds":{"protocol":"vmess"}})", false},
      {"smart group with a vmess and a vless member",
       R"({"sorvanelleSmart":true,"members":[{"rawConfig":"vmess://x"},{"raw_config":"vless://id@h.test:1"}]})",
       true},
      {"smart group of unusable members",
       R"({"sorvanelleSmart":true,"members":[{"rawConfig":"vmess://x"}],"outbounds":[{"protocol":"vmess"}]})",
       false},
      // "rawConfig" present but no string: "raw_config" is not consulted.
      {"smart member with a non-string rawConfig",
       R"({"sorvanelleSmart":true,"members":[{"rawConfig":1,"raw_config":"vless://id@h.test:1"}]})",
       false},
      {"smart group nested in a member",
       R"({"sorvanelleSmart":true,"members":[{"rawConfig":"{\"outbounds\":[{\"protocol\":\"tuic\"}]}"}]})",
       true},
      {"sorvanelleSmart false is read by its outbounds",
       R"({"sorvanelleSmart":false,"members":[],"outbounds":[{"protocol":"trojan"}]})", true},
      {"sorvanelleSmart as text is no smart group",
       R"({"sorvanelleSmart":"true","outbounds":[{"protocol":"trojan"}]})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_usable_raw_config(c.raw), c.usable);
  }
}

TEST(ServerDescriptionOf, ReadsJsonMembersThenTheQueryThenTheKind) {
  const struct {
    const char* name;
    std::string raw;
    const char* kind;
    std::optional<std::string> description;
  } cases[] = {
      {"meta wins", R"({"meta":{"serverDescription":"QUJD"},"serverDescription":"x"})", "single",
       "ABC"},
      {"meta without the member falls to the top level",
       R"({"meta":{},"serverDescription":"plain words"})", "single", "plain words"},
      {"server_description only without serverDescription",
       R"({"serverDescription":5,"server_description":"y."})", "smart", "Smart balancing host"},
      {"server_description", R"({"server_description":"y."})", "single", "y."},
      {"leading blanks before {", "  \n{\"serverDescription\":\"z.\"}", "single", "z."},
      {"JSON that does not parse", "{\"serverDescription\":", "auto", "Automatic host group"},
      {"JSON array", "[1]", "single", std::nullopt},
      {"link query", "vless://id@h.test:1?type=ws&serverDescription=Fast+one#Name", "single",
       "Fast one"},
      {"the query ends at #", "vless://id@h.test:1?a=1#serverDescription=x.", "single",
       std::nullopt},
      {"server_description in the query", "trojan://p@h.test:1?server_description=a%20b.", "single",
       "a b."},
      // Words made only of base64 symbols are read as base64, as providers send them.
      {"base64 alphabet words decode", "trojan://p@h.test:1?serverDescription=a+b", "single", "i"},
      {"no query", "vless://id@h.test:1", "whitelist", "Whitelist route group"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(server_description_of(c.raw, c.kind), c.description);
  }
}

TEST(WrapXrayOutbound, WritesCompactJsonWithSortedMembers) {
  const JsonValue outbound = parsed(
      R"({ "tag": "DE", "protocol": "vless", "settings": {"vnext": [{"port": 443, "address": "h"}]},
           "Z": null, "a": [1.5, true, "é\n"] })");
  EXPECT_EQ(wrap_xray_outbound(outbound),
            R"({"outbounds":[{"Z":null,"a":[1.5,true,"é\n"],"protocol":"vless",)"
            R"("settings":{"vnext":[{"address":"h","port":443}]},"tag":"DE"}]})");
}

// What a double or a 64-bit integer would round comes back as the provider
// wrote it; other numbers are written as before.
TEST(WrapXrayOutbound, KeepsNumbersADoubleCannotHold) {
  const JsonValue outbound =
      parsed(R"({"protocol":"trojan","big":100000000000000000000,"huge":1e400,"neg":-1E+400,)"
             R"("tiny":1e-400,"long":123456789012345678901234567890.5,"max":18446744073709551615,)"
             R"("plain":[1.5,1e5,0.1,-0.0,2.50,-7]})");
  EXPECT_EQ(wrap_xray_outbound(outbound),
            R"({"outbounds":[{"big":100000000000000000000,"huge":1e400,)"
            R"("long":123456789012345678901234567890.5,"max":18446744073709551615,"neg":-1E+400,)"
            R"("plain":[1.5,100000.0,0.1,-0.0,2.5,-7],"protocol":"trojan","tiny":1e-400}]})");
}

TEST(ChooseRawConfig, PrefersAUsableLabelText) {
  const std::optional<std::string> matched = "vless://id@match.test:1";
  EXPECT_EQ(choose_raw_config(" trojan://p@label.test:1 ", matched), " trojan://p@label.test:1 ");
  EXPECT_EQ(choose_raw_config(R"({"ps":"DE"})", matched), *matched);
  EXPECT_EQ(choose_raw_config(R"({"ps":"DE"})", std::nullopt), R"({"ps":"DE"})");
}

}  // namespace
}  // namespace sorvanelle
