#include "subscription/json_hosts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json_reader.h"

namespace sorvanelle {
namespace {

std::vector<HostSnapshot> hosts_of(std::string_view body) {
  auto hosts = hosts_from_json_body(body);
  EXPECT_TRUE(hosts) << body;
  return hosts ? *hosts : std::vector<HostSnapshot>{};
}

HostSnapshot only_host(std::string_view element) {
  const auto hosts = hosts_of("[" + std::string(element) + "]");
  EXPECT_EQ(hosts.size(), 1u) << element;
  return hosts.empty() ? HostSnapshot{} : hosts[0];
}

TEST(HostsFromJsonBody, FindsTheHostArray) {
  const struct {
    const char* name;
    const char* body;
    std::size_t count;
  } cases[] = {
      {"hosts", R"({"hosts":[{"name":"A"},{"name":"B"}]})", 2},
      {"servers when hosts is no array", R"({"hosts":{"name":"A"},"servers":[{"name":"B"}]})", 1},
      {"bare array", R"([{"name":"A"}])", 1},
      {"hosts wins over servers",
       R"({"hosts":[{"name":"A"}],"servers":[{"name":"B"},{"name":"C"}]})", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hosts_of(c.body).size(), c.count);
  }
  for (const char* body : {R"({"hosts":[]})", R"({"hosts":[1,"x",{"id":"nameless"}]})",
                           R"({"outbounds":[]})", "[", R"({"a":1,"a":2})", "\"text\""}) {
    EXPECT_EQ(hosts_from_json_body(body), std::nullopt) << body;
  }
}

TEST(HostsFromJsonArray, NamesCountriesAndIds) {
  const auto hosts = hosts_of(
      R"([7, {"name":"X"}, {"title":"Y","country":"de"}, {"name":"X","country":"Germany"},
          {"tag":"T","name":5,"displayName":"🇫🇮 Helsinki","id":"  "}, {"name":"Z","id":" z "}])");
  ASSERT_EQ(hosts.size(), 5u);
  EXPECT_EQ(hosts[0].id, "x-1");  // the number before it still counts
  EXPECT_EQ(hosts[1].countryCode, "DE");
  EXPECT_EQ(hosts[1].cityLabel, "Germany");
  EXPECT_EQ(hosts[1].name, "Y");
  EXPECT_EQ(hosts[2].countryCode, "UN");  // longer country texts are ignored
  EXPECT_EQ(hosts[3].name, "Helsinki");
  EXPECT_EQ(hosts[3].countryCode, "FI");
  EXPECT_EQ(hosts[3].id, "helsinki-4");
  EXPECT_EQ(hosts[4].id, " z ");
}

TEST(HostsFromJsonArray, RawConfigurationAndUsability) {
  const struct {
    const char* name;
    const char* element;
    std::optional<std::string> raw;
    const char* protocol;
    bool disabled;
  } cases[] = {
      {"no configuration", R"({"name":"A"})", std::nullopt, "UNSUPPORTED", true},
      {"vless link", R"({"name":"A","uri":"vless://id@h.test:1?type=ws"})",
       "vless://id@h.test:1?type=ws", "VLESS | WS | SUB", false},
      {"vmess link is listed but disabled", R"({"name":"A","rawConfig":"vmess://abc"})",
       "vmess://abc", "VMESS | SUB", true},
      {"blank rawConfig passes to link", R"({"name":"A","rawConfig":" ","link":"trojan://p@h:1"})",
       "trojan://p@h:1", "TROJAN | SUB", false},
      {"whole object when it has outbounds",
       R"({"name":"A","outbounds":[{"protocol":"trojan"}],"rawConfig":"vless://x@h:1"})",
       R"({"name":"A","outbounds":[{"protocol":"trojan"}],"rawConfig":"vless://x@h:1"})",
       "TROJAN | XRAY", false},
      {"config object with outbounds",
       R"({"name":"A","config":{"outbounds":[{"protocol":"freedom"},{"type":"tuic"}]}})",
       R"({"outbounds":[{"protocol":"freedom"},{"type":"tuic"}]})", "UNSUPPORTED", false},
      {"outbound object wrapped", R"({"name":"A","outbound":{"settings":{},"protocol":"vmess"}})",
       R"({"outbounds":[{"protocol":"vmess","settings":{}}]})", "VMESS | XRAY", false},
      {"rawConfig object", R"({"name":"A","rawConfig":{"protocol":"shadowsocks"}})",
       R"({"outbounds":[{"protocol":"shadowsocks"}]})", "SHADOWSOCKS | XRAY", false},
      {"numbers kept as written in the wrapped outbound",
       R"({"name":"A","outbound":{"protocol":"trojan","settings":{"servers":[)"
       R"({"port":443,"level":100000000000000000000,"x":1e400}]}}})",
       R"({"outbounds":[{"protocol":"trojan","settings":{"servers":[)"
       R"({"level":100000000000000000000,"port":443,"x":1e400}]}}]})",
       "TROJAN | XRAY", false},
      {"object without protocol or settings", R"({"name":"A","config":{"tag":"x"}})", std::nullopt,
       "UNSUPPORTED", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HostSnapshot host = only_host(c.element);
    EXPECT_EQ(host.rawConfig, c.raw);
    EXPECT_EQ(host.protocol, c.protocol);
    EXPECT_EQ(host.disabled, c.disabled);
    EXPECT_EQ(host.online, !c.disabled);
  }
}

TEST(HostsFromJsonArray, GroupsKindsAndDescriptions) {
  const struct {
    const char* name;
    const char* element;
    const char* host_name;
    const char* group;
    const char* kind;
    std::optional<std::string> description;
  } cases[] = {
      {"single without description", R"({"name":"A"})", "A", "main", "single", std::nullopt},
      {"smart", R"({"name":"DE Smart"})", "Smart", "main", "smart", "Smart balancing host"},
      // The kind is read from the final name, which now carries the mark.
      {"whitelist group gets the mark", R"({"name":"DE 1.2.3.4","group":"whitelist"})",
       "Германия [ БС ]", "bs", "whitelist", "External whitelist host"},
      {"external kind", R"({"name":"(Berlin) 1.2.3.4:443","kind":"EXTERNAL","country":"de"})",
       "(Berlin) [ БС ]", "bs", "external", "External whitelist host"},
      {"type counts as kind text", R"({"name":"X","type":"whitelist"})", "X [ БС ]", "bs",
       "whitelist", "External whitelist host"},
      {"name with BS is left as it is", R"({"name":"Absolute"})", "Absolute", "bs", "whitelist",
       "External whitelist host"},
      {"meta description", R"({"name":"A","meta":{"serverDescription":"0JHRi9GB0YLRgNGL0Lk"}})",
       "A", "main", "single", "Быстрый"},
      {"non-string serverDescription hides server_description",
       R"({"name":"DE Auto","serverDescription":1,"server_description":"x."})", "Auto", "main",
       "auto", "Automatic host group"},
      {"server_description", R"({"name":"A","server_description":"x."})", "A", "main", "single",
       "x."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HostSnapshot host = only_host(c.element);
    EXPECT_EQ(host.name, c.host_name);
    EXPECT_EQ(host.group, c.group);
    EXPECT_EQ(host.kind, c.kind);
    EXPECT_EQ(host.description, c.description);
  }
}

TEST(CollectJsonHostLabels, SearchesArraysNotNamelessObjects) {
  const auto value = parse_json(
      R"([[{"remarks":"🇩🇪 Frankfurt","ps":"x","z":1,"a":[2]}],
          {"ps":"Speed TEST"},
          {"outbounds":[{"tag":"NL"}]},
          {"name":"Absolute"}, 3, "text"])");
  ASSERT_TRUE(value);
  std::vector<HostLabel> labels;
  collect_json_host_labels(*value, labels);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].name, "Frankfurt");
  EXPECT_EQ(labels[0].countryCode, "DE");
  EXPECT_EQ(labels[0].raw, R"({"a":[2],"ps":"x","remarks":"🇩🇪 Frankfurt","z":1})");
  EXPECT_EQ(labels[0].group, "main");
  EXPECT_EQ(labels[1].name, "Absolute");
  EXPECT_EQ(labels[1].group, "bs");
}

}  // namespace
}  // namespace sorvanelle
