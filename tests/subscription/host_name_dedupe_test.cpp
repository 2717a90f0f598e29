#include "subscription/host_name_dedupe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvanelle {
namespace {

HostSnapshot host(std::string name, std::string group, bool disabled = false) {
  HostSnapshot h;
  h.name = std::move(name);
  h.group = std::move(group);
  h.disabled = disabled;
  h.online = !disabled;
  return h;
}

std::vector<std::string> names_of(const std::vector<HostSnapshot>& hosts) {
  std::vector<std::string> names;
  for (const auto& h : hosts) names.push_back(h.name);
  return names;
}

TEST(DedupeHostNames, CountsPerGroupAndName) {
  const auto hosts = dedupe_host_names({host("A", "main"), host("A", "main"), host("A", "bs"),
                                        host("A", "main"), host("B", "main")});
  EXPECT_EQ(names_of(hosts), (std::vector<std::string>{"A", "A · B", "A", "A · C", "B"}));
}

TEST(DedupeHostNames, MarksPastZ) {
  std::vector<HostSnapshot> hosts(28, host("X", "main"));
  hosts = dedupe_host_names(std::move(hosts));
  EXPECT_EQ(hosts[25].name, "X · Z");
  EXPECT_EQ(hosts[26].name, "X · [");
  EXPECT_EQ(hosts[27].name, "X · \\");
}

// 55,300 hosts of one name run the mark through the surrogate block, which
// holds no characters: those hosts get "Z".
TEST(DedupeHostNames, ManyHostsOfOneName) {
  std::vector<HostSnapshot> hosts(55'300, host("X", "main"));
  hosts = dedupe_host_names(std::move(hosts));
  ASSERT_EQ(hosts.size(), 55'300u);
  EXPECT_EQ(hosts[0xD7FF - 65].name, "X · \xED\x9F\xBF");  // U+D7FF
  EXPECT_EQ(hosts[0xD800 - 65].name, "X · Z");
  EXPECT_EQ(hosts.back().name, "X · Z");
  EXPECT_TRUE(hosts[0].selected);
  EXPECT_FALSE(hosts.back().selected);
}

TEST(DedupeHostNames, SelectsTheFirstUsableHostOnly) {
  auto hosts = dedupe_host_names({host("A", "main", true), host("B", "main"), host("C", "main")});
  hosts[0].selected = true;  // what was set before must not survive a second pass
  hosts = dedupe_host_names(std::move(hosts));
  EXPECT_FALSE(hosts[0].selected);
  EXPECT_TRUE(hosts[1].selected);
  EXPECT_FALSE(hosts[2].selected);
  EXPECT_TRUE(dedupe_host_names({}).empty());
}

TEST(HostSnapshot, WritesEveryKeyInOrderWithNulls) {
  HostSnapshot h = host("DE", "main");
  h.id = "de-0";
  h.countryCode = "DE";
  h.cityLabel = "Germany";
  h.protocol = "VLESS | SUB";
  h.kind = "single";
  EXPECT_EQ(to_json(h).dump(),
            R"({"id":"de-0","name":"DE","countryCode":"DE","cityLabel":"Germany",)"
            R"("protocol":"VLESS | SUB","kind":"single","group":"main","latencyMs":null,)"
            R"("online":true,"disabled":false,"selected":false,"description":null,)"
            R"("rawConfig":null})");
}

}  // namespace
}  // namespace sorvanelle
