#include "subscription/xray_hosts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvanelle {
namespace {

const char* const kConfig = R"({
  "outbounds": [
    {"tag": "DE-SMART", "protocol": "vless", "settings": {"vnext": []}},
    {"tag": "NL AUTO", "protocol": "vless", "meta": {"serverDescription": "0JHRi9GB0YLRgNGL0Lk"}},
    {"tag": "FI-BASIC", "protocol": "trojan", "serverDescription": "Plain words."},
    {"tag": "direct", "protocol": "freedom"},
    {"protocol": "vless"},
    {"tag": "DE 1", "protocol": "vless", "type": "urltest"},
    {"tag": "balancer", "type": "urltest", "outbounds": ["SG-1", "SG-2", 5]},
    {"tag": "SG-1", "protocol": "vless"},
    {"tag": "SG-2", "protocol": "vless"},
    {"tag": "DE-AS", "protocol": "vless"},
    {"tag": "speedtest", "protocol": "vless"},
    {"tag": "US-1", "protocol": "VLESS"},
    {"tag": "Frankfurt bs", "protocol": "hysteria2"}
  ]
})";

std::vector<std::string> names_of(const std::vector<HostSnapshot>& hosts) {
  std::vector<std::string> names;
  for (const auto& h : hosts) names.push_back(h.name);
  return names;
}

TEST(HostsFromXrayConfig, OneHostPerProxyOutbound) {
  const auto hosts = hosts_from_xray_config(kConfig, {});
  ASSERT_EQ(names_of(hosts),
            (std::vector<std::string>{"Германия-SMART", "Нидерланды [ AUTO ]",
                                      "Финляндия [ BASIC ]", "Германия 1", "Frankfurt bs"}));
  EXPECT_EQ(hosts[0].countryCode, "DE");
  EXPECT_EQ(hosts[0].cityLabel, "Germany");
  EXPECT_EQ(hosts[0].id, "smart-0");
  EXPECT_EQ(hosts[0].kind, "smart");
  EXPECT_EQ(hosts[0].description, "Smart balancing host");
  EXPECT_EQ(hosts[0].protocol, "VLESS | XRAY");
  EXPECT_EQ(hosts[0].rawConfig,
            R"({"outbounds":[{"protocol":"vless","settings":{"vnext":[]},"tag":"DE-SMART"}]})");
  // Incomplete settings do not disable an outbound listed here.
  EXPECT_TRUE(hosts[0].online);
  EXPECT_FALSE(hosts[0].disabled);
  EXPECT_EQ(hosts[1].countryCode, "NL");
  EXPECT_EQ(hosts[1].kind, "auto");
  EXPECT_EQ(hosts[1].description, "Быстрый");
  EXPECT_EQ(hosts[2].countryCode, "FI");
  EXPECT_EQ(hosts[2].description, "Plain words.");
  EXPECT_EQ(hosts[2].protocol, "TROJAN | XRAY");
  EXPECT_EQ(hosts[3].id, "1-3");
  EXPECT_EQ(hosts[4].group, "bs");
  EXPECT_EQ(hosts[4].kind, "whitelist");
  EXPECT_EQ(hosts[4].countryCode, "FR");  // FRANKFURT holds the letters FR
  EXPECT_EQ(hosts[4].protocol, "HYSTERIA2 | XRAY");
}

TEST(HostsFromXrayConfig, NothingFromOtherTexts) {
  for (const char* text : {"", "{", R"({"outbounds":{}})", R"({"hosts":[]})", R"([{"tag":"DE"}])",
                           R"({"outbounds":[{"tag":"x","protocol":"blackhole"}]})"}) {
    EXPECT_TRUE(hosts_from_xray_config(text, {}).empty()) << text;
  }
}

TEST(HostsFromXrayConfig, LabelsTakeRawConfigurationsByName) {
  const std::vector<HostLabel> labels = {
      {"Germany 1", "DE", "- name: Germany 1", "main"},         // English form of "DE 1"
      {"Сингапур 2", "SG", R"({"ps":"SG-2"})", "main"},         // a balancer member
      {"Германия AS", "DE", "name: DE-AS", "main"},             // hidden tags still match
      {"Tokyo", "JP", "vmess://tokyo", "main"},                 // no outbound of that name
      {"Frankfurt bs", "UN", "trojan://p@label.test:1", "bs"},  // a usable label text wins
      {"Speed test", "UN", "name: test", "main"},
  };
  const auto hosts = hosts_from_xray_config(kConfig, labels);
  ASSERT_EQ(names_of(hosts), (std::vector<std::string>{"Germany 1", "Сингапур 2", "Германия AS",
                                                       "Tokyo", "Frankfurt bs"}));
  EXPECT_EQ(hosts[0].rawConfig,
            R"({"outbounds":[{"protocol":"vless","tag":"DE 1","type":"urltest"}]})");
  EXPECT_EQ(hosts[0].protocol, "XRAY | REMNAWAVE");
  EXPECT_EQ(hosts[0].id, "germany-1-0");
  EXPECT_EQ(hosts[0].cityLabel, "Germany");
  EXPECT_EQ(hosts[1].rawConfig, R"({"outbounds":[{"protocol":"vless","tag":"SG-2"}]})");
  EXPECT_EQ(hosts[2].rawConfig, R"({"outbounds":[{"protocol":"vless","tag":"DE-AS"}]})");
  EXPECT_EQ(hosts[3].rawConfig, "vmess://tokyo");
  EXPECT_EQ(hosts[4].rawConfig, "trojan://p@label.test:1");
  EXPECT_EQ(hosts[4].group, "bs");
  EXPECT_EQ(hosts[4].description, "Whitelist route group");
}

TEST(HostsFromXrayConfig, PlaceholderLabelsFallBackToTheOutbounds) {
  const std::vector<HostLabel> labels = {{"⚠ Subscription expired", "UN", "x", "main"},
                                         {"Подписка истекла", "UN", "y", "main"}};
  EXPECT_EQ(names_of(hosts_from_xray_config(kConfig, labels)),
            names_of(hosts_from_xray_config(kConfig, {})));
}

TEST(HostsFromXrayConfig, LaterOutboundsWinAKey) {
  const auto hosts = hosts_from_xray_config(
      R"({"outbounds":[{"tag":"DE 1","protocol":"vless","n":1},{"tag":"de-1","protocol":"vmess","n":2}]})",
      {{"Германия 1", "DE", "{}", "main"}});
  ASSERT_EQ(hosts.size(), 1u);
  EXPECT_EQ(hosts[0].rawConfig, R"({"outbounds":[{"n":2,"protocol":"vmess","tag":"de-1"}]})");
}

}  // namespace
}  // namespace sorvanelle
