#include "subscription/host_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json_record.h"

namespace sorvanelle {
namespace {

using namespace std::string_literals;

std::string base64(const std::string& bytes, bool url_safe) {
  const char* alphabet = url_safe
                             ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                             : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int pending = 0;
  for (const char c : bytes) {
    bits = (bits << 8) | static_cast<unsigned char>(c);
    pending += 8;
    while (pending >= 6) {
      pending -= 6;
      out.push_back(alphabet[(bits >> pending) & 63]);
    }
  }
  if (pending > 0) out.push_back(alphabet[(bits << (6 - pending)) & 63]);
  while (out.size() % 4 != 0) out.push_back('=');
  // Wrapped at 76 columns, as mail-style encoders write it.
  for (std::size_t pos = 76; pos < out.size(); pos += 78) out.insert(pos, "\r\n");
  return out;
}

std::string json_of(const std::vector<HostSnapshot>& hosts) {
  return to_json(hosts).dump();
}

std::vector<std::string> names_of(const std::vector<HostSnapshot>& hosts) {
  std::vector<std::string> names;
  for (const auto& h : hosts) names.push_back(h.name);
  return names;
}

const std::string kLinkBody =
    "vless://id@de.test:443?type=ws&security=tls#%F0%9F%87%A9%F0%9F%87%AA%20Frankfurt\r\n"
    "\n"
    "  https://provider.test/info  \n"
    "trojan://p@1.2.3.4:443\n"
    "  - name: 'NL Amsterdam'\n"
    "vless://id@de2.test:443?type=xhttp#%F0%9F%87%A9%F0%9F%87%AA%20Frankfurt\n"
    "random words\n";

TEST(BuildHostList, LineBodyInEveryEncodingGivesTheSameHosts) {
  const auto plain = build_host_list(kLinkBody, {});
  EXPECT_EQ(
      json_of(plain),
      R"([{"id":"frankfurt-0","name":"Frankfurt","countryCode":"DE","cityLabel":"Germany",)"
      R"("protocol":"VLESS | WS | SUB","kind":"single","group":"main","latencyMs":null,)"
      R"("online":true,"disabled":false,"selected":true,"description":null,)"
      R"("rawConfig":"vless://id@de.test:443?type=ws&security=tls#%F0%9F%87%A9%F0%9F%87%AA%20Frankfurt"},)"
      R"({"id":"1-2-3-4-2-1","name":"1.2.3.4 #2","countryCode":"UN","cityLabel":"Unknown",)"
      R"("protocol":"TROJAN | SUB","kind":"single","group":"main","latencyMs":null,)"
      R"("online":true,"disabled":false,"selected":false,"description":null,)"
      R"("rawConfig":"trojan://p@1.2.3.4:443"},)"
      R"({"id":"amsterdam-2","name":"Amsterdam","countryCode":"NL","cityLabel":"Netherlands",)"
      R"("protocol":"CLASH | SUB","kind":"single","group":"main","latencyMs":null,)"
      R"("online":true,"disabled":false,"selected":false,"description":null,)"
      R"("rawConfig":"- name: 'NL Amsterdam'"},)"
      R"({"id":"frankfurt-3","name":"Frankfurt · B","countryCode":"DE","cityLabel":"Germany",)"
      R"("protocol":"VLESS | XHTTP | XRAY","kind":"single","group":"main","latencyMs":null,)"
      R"("online":true,"disabled":false,"selected":false,"description":null,)"
      R"("rawConfig":"vless://id@de2.test:443?type=xhttp#%F0%9F%87%A9%F0%9F%87%AA%20Frankfurt"}])");
  for (const bool url_safe : {false, true}) {
    SCOPED_TRACE(url_safe ? "url-safe" : "standard");
    EXPECT_EQ(json_of(build_host_list(base64(kLinkBody, url_safe), {})), json_of(plain));
  }
}

TEST(BuildHostList, ChoosesTheReadingByTheText) {
  const struct {
    const char* name;
    std::string body;
    std::vector<std::string> names;
  } cases[] = {
      {"empty", "", {}},
      {"only blanks", " \n\r\n", {}},
      {"plain base64 letters are read as their decoding", "bmFtZTogREUgQmVybGlu", {"Berlin"}},
      {"JSON hosts", R"( {"hosts":[{"name":"A"}]})", {"A"}},
      {"JSON array", "\n[{\"name\":\"A\"},{\"name\":\"A\"}]", {"A", "A · B"}},
      {"base64 of JSON hosts", base64(R"({"servers":[{"name":"S"}]})", false), {"S"}},
      {"empty host array falls to the Xray reading",
       R"({"hosts":[],"outbounds":[{"tag":"DE-SMART","protocol":"vless"}]})",
       {"Германия-SMART"}},
      {"empty host array and no outbounds: lines give nothing", R"({"hosts":[]})", {}},
      {"broken JSON object is read line by line", "{broken\nvless://id@h.test:1#PL", {"PL"}},
      {"broken JSON array is read line by line", "[oops\nname: SG", {"SG"}},
      {"array of no hosts is not an Xray configuration", "[1,2]", {}},
      {"unknown member beyond a double", R"({"hosts":[{"name":"A","note":1e400}]})", {"A"}},
      // A raw NUL is never JSON: the text is read line by line.
      {"JSON hosts, a NUL and a link are lines",
       "{\"hosts\":[{\"name\":\"A\"}]}\0\nvless://id@h.test:1#PL"s,
       {"PL"}},
      {"JSON array, a NUL and junk give nothing",
       "[{\"name\":\"x\",\"uri\":\"vless://u@h:1\"}]\0junk"s,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names_of(build_host_list(c.body, {})), c.names);
  }
}

TEST(BuildHostList, SelectsTheFirstEnabledJsonHost) {
  const auto hosts = build_host_list(
      R"({"hosts":[{"name":"Off"},{"name":"On","uri":"vless://id@h.test:1"},{"name":"On 2","uri":"vless://id@h.test:2"}]})",
      {});
  ASSERT_EQ(hosts.size(), 3u);
  EXPECT_TRUE(hosts[0].disabled);
  EXPECT_FALSE(hosts[0].selected);
  EXPECT_TRUE(hosts[1].selected);
  EXPECT_FALSE(hosts[2].selected);
}

TEST(BuildHostList, LabelsRenameLineHosts) {
  const std::string body =
      "vless://id@old.test:1?type=ws#Germany-1\n"
      "trojan://p@new.test:1#GERMANY%201\n"
      "vless://id@nl.test:1#NL\n";
  const std::vector<HostLabel> labels = {
      {"Germany 1", "DE", "- name: Germany 1", "main"},
      {"Speed test", "UN", "vless://id@t.test:1", "main"},
      {"Tokyo", "JP", R"({"ps":"Tokyo"})", "main"},
      {"Absolute", "UN", "trojan://p@label.test:1", "bs"},
  };
  const auto hosts = build_host_list(body, labels);
  ASSERT_EQ(hosts.size(), 3u);
  // Two line hosts with one key: the later one's configuration and protocol.
  EXPECT_EQ(hosts[0].name, "Germany 1");
  EXPECT_EQ(hosts[0].id, "germany-1-0");
  EXPECT_EQ(hosts[0].rawConfig, "trojan://p@new.test:1#GERMANY%201");
  EXPECT_EQ(hosts[0].protocol, "TROJAN | SUB");
  EXPECT_EQ(hosts[0].cityLabel, "Germany");
  EXPECT_TRUE(hosts[0].selected);
  // No matching line host: the label's own text and the provider's protocol.
  EXPECT_EQ(hosts[1].name, "Tokyo");
  EXPECT_EQ(hosts[1].id, "tokyo-1");
  EXPECT_EQ(hosts[1].rawConfig, R"({"ps":"Tokyo"})");
  EXPECT_EQ(hosts[1].protocol, "XRAY | REMNAWAVE");
  EXPECT_EQ(hosts[1].cityLabel, "Unknown");
  EXPECT_EQ(hosts[2].group, "bs");
  EXPECT_EQ(hosts[2].kind, "whitelist");
  EXPECT_EQ(hosts[2].description, "Whitelist route group");
  EXPECT_EQ(hosts[2].rawConfig, "trojan://p@label.test:1");

  const std::vector<HostLabel> placeholders = {{"FAST", "UN", "x", "main"},
                                               {"Subscription expired", "UN", "y", "main"}};
  EXPECT_EQ(names_of(build_host_list(body, placeholders)),
            (std::vector<std::string>{"Germany-1", "GERMANY 1", "NL"}));
}

TEST(CollectHostLabels, ReadsJsonOrLines) {
  const auto from_lines = collect_host_labels(
      "  vless://id@h.test:1#%F0%9F%87%A9%F0%9F%87%AA%20Berlin  \r\n"
      "vless://id@h.test:1#Fast%20lane\n"
      "- name: \"Test\"\n"
      "name: Whitelist one\n"
      "https://provider.test\n");
  ASSERT_EQ(from_lines.size(), 2u);
  EXPECT_EQ(from_lines[0].name, "Berlin");
  EXPECT_EQ(from_lines[0].countryCode, "DE");
  EXPECT_EQ(from_lines[0].raw, "vless://id@h.test:1#%F0%9F%87%A9%F0%9F%87%AA%20Berlin");
  EXPECT_EQ(from_lines[0].group, "main");
  EXPECT_EQ(from_lines[1].name, "Whitelist one");
  EXPECT_EQ(from_lines[1].group, "bs");

  // A text that parses as JSON is read only as JSON, even without labels.
  EXPECT_TRUE(collect_host_labels("\"vless://id@h.test:1#DE\"").empty());
  const auto from_json = collect_host_labels(base64(R"([{"remarks":"NL 2","id":1}])", true));
  ASSERT_EQ(from_json.size(), 1u);
  EXPECT_EQ(from_json[0].name, "2");
  EXPECT_EQ(from_json[0].countryCode, "NL");
  EXPECT_EQ(from_json[0].raw, R"({"id":1,"remarks":"NL 2"})");

  const auto after_nul =
      collect_host_labels("[{\"remarks\":\"NL 2\"}]\0\nvless://id@h.test:1#Berlin"s);
  ASSERT_EQ(after_nul.size(), 1u);
  EXPECT_EQ(after_nul[0].name, "Berlin");
}

TEST(CollectHostLabels, HostileBodiesGiveNothing) {
  EXPECT_TRUE(collect_host_labels(std::string(1'000'000, '[')).empty());
  EXPECT_TRUE(collect_host_labels(std::string(10'000'000, 'x') + "://").empty());
  std::string junk;
  for (int i = 0; i < 100'000; ++i) junk += "junk line ::// " + std::to_string(i) + "\n";
  EXPECT_TRUE(collect_host_labels(junk).empty());
  EXPECT_TRUE(build_host_list(junk, {}).empty());
  const auto long_line = build_host_list("vless://" + std::string(10'000'000, 'a'), {});
  ASSERT_EQ(long_line.size(), 1u);
  EXPECT_EQ(long_line[0].rawConfig->size(), 10'000'008u);
}

}  // namespace
}  // namespace sorvanelle
