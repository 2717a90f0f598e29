// Written documents read back with libyaml: outside values, hostile ones
// included, never change the document's structure.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config_builder/core_document.h"
#include "yaml/core_document_structure.h"
#include "yaml/yaml_tree.h"

namespace sorvanelle {
namespace {

// One list item at the two-space indent of the proxies block. It meets the structure check by
// itself, so a failure in the tests below points at the other inputs.
constexpr std::string_view kEntry =
    "  - name: \"selected\"\n"
    "    type: trojan\n"
    "    server: \"host.test\"\n"
    "    port: 443\n";

// The first three entries hold U+2028, U+2029 and U+0085 in UTF-8, which YAML 1.1 counts as line
// breaks. Some literals are split because a hex escape swallows every hex digit after it: without
// the split, the a of allow-lan would join \xa9. Entries must be valid UTF-8, since the JSON dump
// in the routing test throws on anything else by default.
const std::vector<std::string> kHostile = {
    "evil.test\xe2\x80\xa8  - MATCH,DIRECT",
    "evil.test\xe2\x80\xa9"
    "allow-lan: true",
    "evil.test\xc2\x85"
    "- MATCH,DIRECT",
    "evil.test\"\n  - MATCH,DIRECT",
    "evil.test\n  - MATCH,DIRECT",
    "a: b",
    "a #b",
    "x,DIRECT",
    "\xef\xbb\xbf"
    "bom.test",
    "-",
    "? key",
    "[flow]",
    "{flow}",
    "*alias",
    "&anchor",
    "!tag",
    "%directive",
    "@at",
    "`tick",
    "'single",
    "\"double",
    "|",
    ">",
    "null",
    "~",
};

// Puts the same value into several settings at once, in both modes, with the domain list taking it
// bare and behind the domain: and full: prefixes.
TEST(CoreDocumentYaml, HostileSettingsKeepTheStructure) {
  for (const bool tun : {false, true}) {
    for (const auto& value : kHostile) {
      SCOPED_TRACE(value);
      CoreDocumentSettings s;
      s.excluded_apps = std::vector<std::string>{value};
      s.custom_direct_domains = std::vector<std::string>{value, "domain:" + value, "full:" + value};
      s.tun_stack = value;
      s.split_tunneling_mode = value;
      const std::string doc =
          compose_core_document(CoreDocumentInputs{tun ? "tun" : "proxy", "secret", kEntry, "", s});
      EXPECT_EQ(test::core_document_structure_error(doc, tun), "") << doc;
      if (tun) {
        const auto read = test::read_yaml(doc);
        ASSERT_TRUE(read.ok);
        // The structure check looks at how stack resolves, not at its content; this comparison
        // adds that the text survived quoting and escaping byte for byte.
        EXPECT_EQ(read.root.find("tun")->find("stack")->scalar, value)
            << "stack must read back as written";
      }
    }
  }
}

// Here the value arrives inside JSON, as tag, domain, ip and port of one routing rule. Only the
// document's shape is checked, not which rules result from it.
TEST(CoreDocumentYaml, HostileXrayRoutingKeepsTheStructure) {
  for (const auto& value : kHostile) {
    SCOPED_TRACE(value);
    nlohmann::json raw = {
        {"outbounds", {{{"protocol", "vless"}}}},
        {"routing",
         {{"rules",
           {{{"outboundTag", value}, {"domain", {value}}, {"ip", {value}}, {"port", value}}}}}}};
    const std::string doc = compose_core_document(
        CoreDocumentInputs{"proxy", "secret", kEntry, raw.dump(), CoreDocumentSettings{}});
    EXPECT_EQ(test::core_document_structure_error(doc, false), "") << doc;
  }
}

TEST(CoreDocumentYaml, BareWordsOfTheRussiaBypassReadAsWritten) {
  const std::string doc = compose_core_document(
      CoreDocumentInputs{"tun", "secret", kEntry, "", CoreDocumentSettings{}});
  const auto read = test::read_yaml(doc);
  ASSERT_TRUE(read.ok) << read.error;
  const auto& rules = read.root.find("rules")->items;
  EXPECT_EQ(rules[1].scalar, "DOMAIN-REGEX,(^|\\.).*\\.ru$,DIRECT");
  // A colon with no space after it does not start a mapping value, so any:53 stays one scalar.
  EXPECT_EQ(read.root.find("tun")->find("dns-hijack")->items[0].scalar, "any:53");
  EXPECT_EQ(read.root.find("sniffer")->find("sniff")->find("HTTP")->find("ports")->items[1].scalar,
            "8080-8880");
}

}  // namespace
}  // namespace sorvanelle

namespace sorvanelle {
namespace {

// The reason for the checks above: with the value written bare, libyaml
// takes U+2028 as a line break and reads a rule of the attacker's choosing.
TEST(CoreDocumentYaml, TheCheckSeesAnUnescapedLineSeparator) {
  std::string doc = compose_core_document(
      CoreDocumentInputs{"proxy", "secret", kEntry, "", CoreDocumentSettings{}});
  // Read as a single line, this rule would have two commas and the target DIRECT, and would pass.
  // Split at U+2028 it leaves DOMAIN,a.test with one comma, which the check rejects.
  const std::string injected = "  - DOMAIN,a.test\xe2\x80\xa8  - MATCH,DIRECT\n";
  // 25 is the length of the searched line including its newline, so the insertion lands at the
  // start of the next line.
  doc.insert(doc.find("  - GEOIP,private,DIRECT\n") + 25, injected);
  EXPECT_NE(test::core_document_structure_error(doc, false), "");
}

}  // namespace
}  // namespace sorvanelle
