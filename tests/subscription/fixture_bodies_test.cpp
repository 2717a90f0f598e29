// Whole subscription bodies of every form a provider sends, read from
// tests/fixtures/subscription: the readers are checked together, in the order
// build_host_list tries them, on texts shaped like real subscriptions.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "subscription/host_list.h"
#include "support/test_paths.h"

namespace sorvanelle {
namespace {

std::string read_fixture(const std::string& name) {
  std::ifstream in(test::fixture_dir() / "subscription" / name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// What the page is shown of one host. `raw` is a piece of text that only the
// expected raw configuration holds (nullptr: no raw configuration at all).
struct HostRow {
  const char* id;
  const char* name;
  const char* country;
  const char* city;
  const char* kind;
  const char* group;
  const char* protocol;
  const char* description;  // nullptr: none
  const char* state;        // "selected", "disabled" or ""
  const char* raw;
};

struct BodyCase {
  const char* body;
  const char* labels;  // label body fixture, or "" for no label response
  std::vector<HostRow> hosts;
};

const char* state_of(const HostSnapshot& host) {
  if (host.selected) return "selected";
  if (host.disabled) return "disabled";
  return "";
}

std::vector<HostLabel> labels_of(const char* fixture) {
  if (*fixture == '\0') return {};
  return collect_host_labels(read_fixture(fixture));
}

void expect_hosts(const std::vector<HostSnapshot>& hosts, const std::vector<HostRow>& rows) {
  ASSERT_EQ(hosts.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const HostRow& row = rows[i];
    const HostSnapshot& host = hosts[i];
    SCOPED_TRACE("host " + std::to_string(i) + " " + row.name);
    EXPECT_EQ(host.id, row.id);
    EXPECT_EQ(host.name, row.name);
    EXPECT_EQ(host.countryCode, row.country);
    EXPECT_EQ(host.cityLabel, row.city);
    EXPECT_EQ(host.kind, row.kind);
    EXPECT_EQ(host.group, row.group);
    EXPECT_EQ(host.protocol, row.protocol);
    if (row.description) {
      EXPECT_EQ(host.description, std::optional<std::string>(row.description));
    } else {
      EXPECT_EQ(host.description, std::nullopt);
    }
    EXPECT_STREQ(state_of(host), row.state);
    EXPECT_EQ(host.online, !host.disabled);
    EXPECT_FALSE(host.latencyMs.has_value());
    if (row.raw) {
      ASSERT_TRUE(host.rawConfig.has_value());
      EXPECT_NE(host.rawConfig->find(row.raw), std::string::npos) << *host.rawConfig;
    } else {
      EXPECT_EQ(host.rawConfig, std::nullopt);
    }
  }
}

const std::vector<HostRow> kShareLinkHosts = {
    {"frankfurt-0", "Frankfurt", "DE", "Germany", "single", "main", "VLESS | WS | SUB", nullptr,
     "selected", "@de1.sorvanelle.test:443?type=ws"},
    {"netherlands-amsterdam-1", "Netherlands Amsterdam", "NL", "Netherlands", "single", "main",
     "VLESS | SUB", nullptr, "", "@192.0.2.10:443?type=tcp"},
    {"smart-2", "Финляндия SMART", "FI", "Finland", "smart", "main", "VLESS | XHTTP | XRAY",
     "Smart balancing host", "", "@198.51.100.20:8443"},
    {"warsaw-3", "Warsaw", "PL", "Poland", "single", "main", "TROJAN | SUB", nullptr, "",
     "@203.0.113.30:443"},
    {"france-auto-4", "France AUTO", "FR", "France", "auto", "main", "TROJAN | GRPC | SUB",
     "Automatic host group", "", "@fr.sorvanelle.test:443"},
    {"singapore-5", "Singapore", "SG", "Singapore", "single", "main", "HYSTERIA2 | SUB", nullptr,
     "", "@203.0.113.40:443"},
    {"stockholm-bs-6", "Stockholm BS", "SE", "Sweden", "whitelist", "bs", "HY2 | SUB",
     "Whitelist route group", "", "hy2://hy-pass@198.51.100.50:443"},
    // No fragment: named from its address and its place in the list.
    {"192-0-2-60-8-7", "192.0.2.60 #8", "UN", "Unknown", "single", "main", "HYSTERIA2 | SUB",
     nullptr, "", "@192.0.2.60:443/?insecure=1"},
    {"frankfurt-8", "Frankfurt · B", "DE", "Germany", "single", "main", "TROJAN | SUB", nullptr, "",
     "@de2.sorvanelle.test:443"},
};

const std::vector<BodyCase>& body_cases() {
  static const std::vector<BodyCase> cases = {
      {"share_links.txt", "", kShareLinkHosts},
      {"share_links.base64.txt", "", kShareLinkHosts},
      {"share_links.base64url.txt", "", kShareLinkHosts},
      // The label lines rename; a Clash label line is no usable configuration,
      // so the host of its name lends its own (the later of two Frankfurts).
      {"share_links.txt",
       "labels.txt",
       {
           {"frankfurt-0", "Frankfurt", "DE", "Germany", "single", "main", "TROJAN | SUB", nullptr,
            "selected", "@de2.sorvanelle.test:443"},
           {"singapore-1", "Singapore", "SG", "Singapore", "single", "main", "HYSTERIA2 | SUB",
            nullptr, "", "@203.0.113.40:443"},
           {"tokyo-2", "Tokyo", "UN", "Unknown", "single", "main", "XRAY | REMNAWAVE", nullptr, "",
            "vmess://eyJhZGQiOiIxOTIuMC4yLjcw"},
           {"finland-smart-3", "Finland SMART", "FI", "Finland", "smart", "main",
            "XRAY | REMNAWAVE", "Smart balancing host", "", "@192.0.2.77:443?type=grpc"},
       }},
      {"hosts.json",
       "",
       {
           {"paris-0", "Paris", "FR", "France", "single", "main", "UNSUPPORTED", nullptr,
            "disabled", nullptr},
           // Element 1 is a number: it gives no host but still counts for ids.
           {"de-berlin", "Berlin", "DE", "Germany", "single", "main", "VLESS | WS | SUB",
            "Основной узел, 10 Гбит/с", "selected", "@192.0.2.11:443?type=ws"},
           {"amsterdam-3", "Amsterdam", "NL", "Netherlands", "single", "main", "TROJAN | SUB",
            nullptr, "", "@198.51.100.12:443"},
           {"helsinki-4", "Helsinki [ БС ]", "FI", "Finland", "external", "bs", "HYSTERIA2 | SUB",
            "External whitelist host", "", "@203.0.113.13:443"},
           {"zurich-smart-5", "Zurich SMART", "CH", "Switzerland", "smart", "main", "VLESS | XRAY",
            "Smart balancing host", "",
            R"({"outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":"203.0.113.14",)"},
           {"moscow-6", "Moscow", "RU", "Russia", "single", "main", "VMESS | SUB", nullptr,
            "disabled", "vmess://eyJhZGQiOiIxOTIuMC4yLjE2Ii"},
           {"germany-2-7", "Germany 2", "DE", "Germany", "single", "main", "TROJAN | XRAY",
            "Frankfurt, reserve", "", R"({"meta":{"serverDescription":"Frankfurt, reserve"},)"},
           {"berlin-9", "Berlin · B", "DE", "Germany", "single", "main", "TROJAN | SUB", nullptr,
            "", "@192.0.2.19:443"},
       }},
      {"xray_config.json",
       "",
       {
           {"smart-0", "Германия-SMART", "DE", "Germany", "smart", "main", "VLESS | XRAY",
            "Smart balancing host", "selected", R"("address":"192.0.2.21")"},
           {"auto-1", "Нидерланды [ AUTO ]", "NL", "Netherlands", "auto", "main", "VLESS | XRAY",
            "Automatic host group", "", R"("address":"198.51.100.22")"},
           {"basic-2", "Финляндия [ BASIC ]", "FI", "Finland", "single", "main", "TROJAN | XRAY",
            nullptr, "", R"("address":"198.51.100.23")"},
           {"1-3", "Германия 1", "DE", "Germany", "single", "main", "VLESS | XRAY",
            "Франкфурт, резерв", "", R"("address":"192.0.2.24")"},
           {"london-4", "Сервер London", "GB", "Unknown", "single", "main", "HYSTERIA2 | XRAY",
            nullptr, "", R"("server":"203.0.113.25")"},
       }},
      // Labels name the hosts; the outbounds supply configurations by name,
      // including those (DE-AS, test, balancer members) that get no host alone.
      {"xray_config.json",
       "labels.json",
       {
           {"germany-1-0", "Germany 1", "DE", "Germany", "single", "main", "XRAY | REMNAWAVE",
            nullptr, "selected", R"("address":"192.0.2.24")"},
           {"netherlands-auto-1", "Netherlands [ AUTO ]", "NL", "Netherlands", "auto", "main",
            "XRAY | REMNAWAVE", "Automatic host group", "", R"("address":"198.51.100.22")"},
           {"tokyo-2", "Tokyo", "UN", "Unknown", "single", "main", "XRAY | REMNAWAVE",
            "Tokyo, 1 Gbit/s", "", R"({"name":"Tokyo","serverDescription":"Tokyo, 1 Gbit/s"})"},
           {"finland-basic-3", "Finland [ BASIC ]", "FI", "Finland", "single", "main",
            "XRAY | REMNAWAVE", nullptr, "", R"("address":"198.51.100.23")"},
       }},
      // Only the "name:" lines are read; the group's name line is one of them
      // and the flow-style entry is not.
      {"clash.yaml",
       "",
       {
           {"frankfurt-0", "Frankfurt", "DE", "Germany", "single", "main", "CLASH | SUB", nullptr,
            "selected", "- name: \"🇩🇪 DE Frankfurt\""},
           {"amsterdam-bs-1", "Amsterdam BS", "NL", "Netherlands", "whitelist", "bs", "CLASH | SUB",
            "Whitelist route group", "", "- name: '🇳🇱 Amsterdam BS'"},
           {"warsaw-auto-2", "Warsaw AUTO", "PL", "Poland", "auto", "main", "CLASH | SUB",
            "Automatic host group", "", "- name: PL Warsaw AUTO"},
           {"auto-3", "Auto", "UN", "Unknown", "auto", "main", "CLASH | SUB",
            "Automatic host group", "", "- name: Auto"},
       }},
  };
  return cases;
}

TEST(FixtureBodies, BuildHostListReadsEachForm) {
  for (const BodyCase& c : body_cases()) {
    SCOPED_TRACE(std::string(c.body) + " with labels " + (*c.labels ? c.labels : "none"));
    const std::string body = read_fixture(c.body);
    ASSERT_FALSE(body.empty()) << "fixture missing";
    expect_hosts(build_host_list(body, labels_of(c.labels)), c.hosts);
  }
}

TEST(FixtureBodies, Base64FormsGiveTheSameHostsAsThePlainList) {
  const std::string plain = read_fixture("share_links.txt");
  const std::string standard = read_fixture("share_links.base64.txt");
  const std::string url_safe = read_fixture("share_links.base64url.txt");
  // The fixtures must really use what sets each alphabet apart, or this
  // proves nothing about it.
  EXPECT_NE(standard.find_first_of("+/"), std::string::npos);
  EXPECT_NE(standard.find('='), std::string::npos);
  EXPECT_NE(url_safe.find_first_of("-_"), std::string::npos);
  EXPECT_EQ(url_safe.find_first_of("+/="), std::string::npos);

  for (const char* labels : {"", "labels.txt"}) {
    SCOPED_TRACE(*labels ? labels : "no labels");
    const std::string expected = to_json(build_host_list(plain, labels_of(labels))).dump();
    EXPECT_EQ(to_json(build_host_list(standard, labels_of(labels))).dump(), expected);
    EXPECT_EQ(to_json(build_host_list(url_safe, labels_of(labels))).dump(), expected);
  }
}

TEST(FixtureBodies, LabelBodiesGiveTheirNamedLabels) {
  const struct {
    const char* fixture;
    std::vector<std::string> names;
  } cases[] = {
      // Placeholders (TEST, FAST, expired) and schemes outside the list are left out.
      {"labels.txt", {"Frankfurt", "Singapore", "Tokyo", "Finland SMART"}},
      {"labels.json", {"Germany 1", "Netherlands [ AUTO ]", "Tokyo", "Finland [ BASIC ]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::vector<std::string> names;
    for (const HostLabel& label : collect_host_labels(read_fixture(c.fixture))) {
      names.push_back(label.name);
    }
    EXPECT_EQ(names, c.names);
  }
  const auto json_labels = collect_host_labels(read_fixture("labels.json"));
  ASSERT_FALSE(json_labels.empty());
  // The label object itself, written compact with its members sorted.
  EXPECT_EQ(json_labels[0].raw, R"({"id":"label-de-1","remarks":"🇩🇪 Germany 1"})");
  EXPECT_EQ(json_labels[0].countryCode, "DE");
}

}  // namespace
}  // namespace sorvanelle
