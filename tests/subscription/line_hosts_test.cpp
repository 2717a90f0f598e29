#include "subscription/line_hosts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sorvanelle {
namespace {

TEST(HostFromShareLink, NamesAndProtocolLabels) {
  const struct {
    const char* link;
    std::size_t index;
    const char* name;
    const char* code;
    const char* protocol;
    const char* id;
  } cases[] = {
      {"vless://id@h.test:443?type=ws&security=tls#Germany%201", 0, "Germany 1", "DE",
       "VLESS | WS | SUB", "germany-1-0"},
      {"vless://id@h.test:443?type=tcp#DE", 0, "DE", "DE", "VLESS | SUB", "de-0"},
      {"vless://id@h.test:443?type=RAW#DE", 0, "DE", "DE", "VLESS | SUB", "de-0"},
      {"vless://id@h.test:443?type=xhttp#DE", 0, "DE", "DE", "VLESS | XHTTP | XRAY", "de-0"},
      {"vless://id@h.test:443?type=%20#DE", 0, "DE", "DE", "VLESS | SUB", "de-0"},
      {"VLESS://id@h.test:443?type=grpc#DE", 0, "DE", "DE", "VLESS | GRPC | SUB", "de-0"},
      {"trojan://p@h.test:443#%F0%9F%87%B3%F0%9F%87%B1%20Amsterdam", 1, "Amsterdam", "NL",
       "TROJAN | SUB", "amsterdam-1"},
      {" hy2 ://p@h.test:443#PL", 0, "PL", "PL", "HY2 | SUB", "pl-0"},
      // Nameless links are told apart by their position.
      {"ss://YWVzOnA@1.2.3.4:8388", 2, "1.2.3.4 #3", "UN", "SS | SUB", "1-2-3-4-3-2"},
      {"vless://id@[::1]:443?type=ws#%20", 0, "[ #1", "UN", "VLESS | WS | SUB", "1-0"},
      {"socks://a@b@host.test/x", 4, "host.test #5", "UN", "SOCKS | SUB", "host-test-5-4"},
      {"http://:443", 0, "server #1", "SE", "HTTP | SUB", "server-1-0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    const auto host = host_from_share_link(c.link, c.index);
    ASSERT_TRUE(host);
    EXPECT_EQ(host->name, c.name);
    EXPECT_EQ(host->countryCode, c.code);
    EXPECT_EQ(host->protocol, c.protocol);
    EXPECT_EQ(host->id, c.id);
    EXPECT_EQ(host->rawConfig, c.link);
    EXPECT_TRUE(host->online);
    EXPECT_FALSE(host->disabled);
    EXPECT_EQ(host->latencyMs, std::nullopt);
  }
}

TEST(HostFromShareLink, RejectsOtherSchemesAndText) {
  for (const char* line : {"https://sub.example.test/abc", "vless:/id@h.test", "wireguard://x",
                           "hello", "- name: DE", ""}) {
    EXPECT_EQ(host_from_share_link(line, 0), std::nullopt) << line;
  }
}

TEST(HostFromShareLink, KindGroupAndDescription) {
  const auto smart = host_from_share_link("vless://id@h.test:1#DE%20Smart", 0);
  ASSERT_TRUE(smart);
  EXPECT_EQ(smart->kind, "smart");
  EXPECT_EQ(smart->group, "main");
  EXPECT_EQ(smart->description, "Smart balancing host");
  EXPECT_EQ(smart->cityLabel, "Germany");

  const auto whitelist =
      host_from_share_link("trojan://p@h.test:1?serverDescription=0JHRi9GB0YLRgNGL0Lk#RU%20BS", 0);
  ASSERT_TRUE(whitelist);
  EXPECT_EQ(whitelist->name, "BS");
  EXPECT_EQ(whitelist->kind, "whitelist");
  EXPECT_EQ(whitelist->group, "bs");
  EXPECT_EQ(whitelist->description, "Быстрый");

  const auto single = host_from_share_link("vless://id@h.test:1#Tokyo", 0);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->description, std::nullopt);
  EXPECT_EQ(single->cityLabel, "Unknown");
}

TEST(HostFromClashLine, ReadsTheNameAndKeepsTheLine) {
  const struct {
    const char* line;
    const char* name;
    const char* code;
  } cases[] = {
      {"- name: 'DE Frankfurt'", "Frankfurt", "DE"},
      {"  - name: \"\"'Нидерланды'\"\"", "Нидерланды", "NL"},
      {"name: Tokyo", "Tokyo", "UN"},
      {"name:SG", "SG", "SG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto host = host_from_clash_line(c.line, 2);
    ASSERT_TRUE(host);
    EXPECT_EQ(host->name, c.name);
    EXPECT_EQ(host->countryCode, c.code);
    EXPECT_EQ(host->protocol, "CLASH | SUB");
    EXPECT_EQ(host->rawConfig, c.line);
  }
  for (const char* line : {"- name: ''", "- name:", "  type: vless", "-name: DE", "names: DE"}) {
    EXPECT_EQ(host_from_clash_line(line, 0), std::nullopt) << line;
  }
}

}  // namespace
}  // namespace sorvanelle
