/*
 * Composes whole YAML documents for the core and compares them with literal text, so spacing and
 * rule order count as much as content. A document is a fixed head, a tun block in tun mode, the
 * proxy entry passed in, and a rule list that ends in a MATCH line. Rules are tried from top to
 * bottom by the core, so the tests pin their order: private addresses, applications, custom
 * domains, routing rules taken from the raw configuration, then the catch-all. Most rule tests
 * turn the Russian bypass off to keep the expected list short.
 */
#include "config_builder/core_document.h"

#include <gtest/gtest.h>

namespace sorvanelle {
namespace {

constexpr std::string_view kSecret = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9";
constexpr std::string_view kEntry =
    "  - name: \"selected\"\n"
    "    type: trojan\n"
    "    server: \"host.test\"\n"
    "    port: 443\n"
    "    password: \"pw\"\n"
    "    udp: true\n"
    "    sni: \"host.test\"\n";

// The secret line repeats kSecret and must be changed together with it.
constexpr std::string_view kHead =
    "port: 20809\n"
    "socks-port: 20810\n"
    "mixed-port: 20811\n"
    "allow-lan: false\n"
    "mode: rule\n"
    "log-level: debug\n"
    "ipv6: false\n"
    "external-controller: 127.0.0.1:9090\n"
    "secret: \"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9\"\n"
    "find-process-mode: strict\n"
    "\n"
    "sniffer:\n"
    "  enable: true\n"
    "  sniff:\n"
    "    TLS:\n"
    "      ports: [443, 8443]\n"
    "    HTTP:\n"
    "      ports: [80, 8080-8880]\n"
    "\n"
    "dns:\n"
    "  enable: true\n"
    "  ipv6: false\n"
    "  enhanced-mode: fake-ip\n"
    "  fake-ip-range: 198.18.0.1/16\n"
    "  listen: 127.0.0.1:20853\n"
    "  nameserver:\n"
    "    - 1.1.1.1\n"
    "    - 8.8.8.8\n"
    "\n";

// The indented entry is kEntry copied verbatim: the composer inserts the text it is given and does
// not derive it from the raw link.
constexpr std::string_view kProxiesAndFirstRule =
    "proxies:\n"
    "  - name: \"selected\"\n"
    "    type: trojan\n"
    "    server: \"host.test\"\n"
    "    port: 443\n"
    "    password: \"pw\"\n"
    "    udp: true\n"
    "    sni: \"host.test\"\n"
    "\n"
    "rules:\n"
    "  - GEOIP,private,DIRECT\n";

// Present unless bypass_ru is set to false, so default settings include these lines.
constexpr std::string_view kRussiaBypass =
    "  - DOMAIN-REGEX,(^|\\.).*\\.ru$,DIRECT\n"
    "  - DOMAIN-REGEX,(^|\\.).*\\.su$,DIRECT\n"
    "  - DOMAIN-REGEX,(^|\\.).*\\.xn--p1ai$,DIRECT\n"
    "  - GEOSITE,category-gov-ru,DIRECT\n"
    "  - GEOSITE,yandex,DIRECT\n"
    "  - GEOSITE,vk,DIRECT\n"
    "  - GEOSITE,mailru,DIRECT\n"
    "  - GEOIP,ru,DIRECT\n";

// Fills the inputs with the fixed secret and entry. The raw text matters for routing rules alone,
// which is why a plain trojan link is a neutral default.
std::string compose(std::string_view mode, CoreDocumentSettings settings = {},
                    std::string_view raw = "trojan://pw@host.test:443") {
  return compose_core_document(CoreDocumentInputs{mode, kSecret, kEntry, raw, std::move(settings)});
}

TEST(CoreDocument, ProxyModeWithoutSettings) {
  EXPECT_EQ(compose("proxy"), std::string(kHead) + std::string(kProxiesAndFirstRule) +
                                  std::string(kRussiaBypass) + "  - MATCH,selected\n");
}

TEST(CoreDocument, TunModeAddsOnlyTheTunBlock) {
  // The tun block sits between the head and the proxies; everything around it is the same text as
  // in proxy mode.
  EXPECT_EQ(compose("tun"), std::string(kHead) +
                                "tun:\n"
                                "  enable: true\n"
                                "  stack: system\n"
                                "  dns-hijack:\n"
                                "    - \"any:53\"\n"
                                "  auto-route: true\n"
                                "  auto-detect-interface: true\n"
                                "\n" +
                                std::string(kProxiesAndFirstRule) + std::string(kRussiaBypass) +
                                "  - MATCH,selected\n");
}

TEST(CoreDocument, EverySettingInTunMode) {
  CoreDocumentSettings s;
  s.bypass_ru = false;
  // Whitelist mode turns the routing round: listed applications go to the proxy and the final
  // MATCH goes DIRECT.
  s.split_tunneling_mode = "whitelist";
  // Names are trimmed and blank ones dropped, so four items give two rules.
  s.excluded_apps = std::vector<std::string>{"  Telegram.exe ", "", " \t", "steam.exe"};
  // The prefix picks the rule type, and a value without a known prefix becomes a suffix rule.
  // Prefixes are case-sensitive, so the capitalized one stays in the value as ordinary text.
  s.custom_direct_domains = std::vector<std::string>{"regexp:^corp\\.",   "domain:intranet.test",
                                                     "full:exact.test",   "geosite:private",
                                                     " plain.test ",      "domain:",
                                                     "Domain:upper.test", ""};
  s.tun_stack = "gvisor mixed";
  const std::string doc = compose("tun", s);
  EXPECT_NE(doc.find("  stack: \"gvisor mixed\"\n"), std::string::npos);
  const std::string expected_rules =
      "rules:\n"
      "  - GEOIP,private,DIRECT\n"
      "  - PROCESS-NAME,Telegram.exe,selected\n"
      "  - PROCESS-NAME,steam.exe,selected\n"
      "  - DOMAIN-REGEX,^corp\\.,DIRECT\n"
      "  - DOMAIN-SUFFIX,intranet.test,DIRECT\n"
      "  - DOMAIN,exact.test,DIRECT\n"
      "  - GEOSITE,private,DIRECT\n"
      "  - DOMAIN-SUFFIX,plain.test,DIRECT\n"
      "  - DOMAIN-SUFFIX,,DIRECT\n"
      "  - DOMAIN-SUFFIX,Domain:upper.test,DIRECT\n"
      "  - MATCH,DIRECT\n";
  ASSERT_NE(doc.find("rules:\n"), std::string::npos);
  // Taking everything from the rules line to the end also proves that no further rule or section
  // follows.
  EXPECT_EQ(doc.substr(doc.find("rules:\n")), expected_rules);
}

TEST(CoreDocument, StackIsQuotedUnlessItReadsBackAsTheSameWord) {
  struct Case {
    std::optional<std::string> stack;
    std::string line;
  };
  // Written plain, a dash, null or 1.0 would be read by YAML as a list marker, a null or a number
  // instead of a string, and a line feed would end the line. An unset stack means system, while an
  // empty one is a value of its own and is written as quotes.
  const Case cases[] = {
      {std::nullopt, "  stack: system\n"}, {"gvisor", "  stack: gvisor\n"},
      {"mixed", "  stack: mixed\n"},       {"", "  stack: \"\"\n"},
      {"-", "  stack: \"-\"\n"},           {"null", "  stack: \"null\"\n"},
      {"1.0", "  stack: \"1.0\"\n"},       {"sys\ntem", "  stack: \"sys\\ntem\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    CoreDocumentSettings s;
    s.tun_stack = c.stack;
    EXPECT_NE(compose("tun", s).find(c.line), std::string::npos);
  }
}

TEST(CoreDocument, WhitelistNeedsTheExactWord) {
  CoreDocumentSettings s;
  // With a capital letter the mode counts as ordinary: the listed application goes DIRECT and the
  // rest through the proxy. routes_final_direct has to agree with the MATCH line in the document.
  s.split_tunneling_mode = "Whitelist";
  s.excluded_apps = std::vector<std::string>{"app.exe"};
  const std::string doc = compose("proxy", s);
  EXPECT_NE(doc.find("  - PROCESS-NAME,app.exe,DIRECT\n"), std::string::npos);
  EXPECT_NE(doc.find("  - MATCH,selected\n"), std::string::npos);
  EXPECT_FALSE(routes_final_direct(s));
}

TEST(CoreDocument, ValuesThatWouldChangeALineGiveNoRule) {
  // A comma would add a field to the rule, a line break would start another rule, and a colon or
  // hash next to a space has a meaning in YAML. The others are control characters, Unicode line
  // breaks, a byte-order mark, a noncharacter and a byte that is not UTF-8. Literals are split
  // after a hex escape because a following a or b would be read as another hex digit.
  const std::string refused[] = {
      "a,b.test",
      "a\nMATCH,DIRECT",
      "a\r.test",
      "x: y",
      "x #comment",
      "a\tb",
      "a\x7f",
      "a\xc2\x85"
      "b",
      "a\xe2\x80\xa8"
      "b",
      "a\xe2\x80\xa9"
      "b",
      "\xef\xbb\xbf"
      "a",
      "a\xef\xbf\xbe",
      "a\xff",
  };
  for (const auto& value : refused) {
    SCOPED_TRACE(value);
    CoreDocumentSettings s;
    s.bypass_ru = false;
    s.custom_direct_domains = std::vector<std::string>{value};
    // The same value goes through both the domain and the application path, so neither may let it
    // through.
    s.excluded_apps = std::vector<std::string>{value};
    EXPECT_EQ(compose("proxy", s).substr(compose("proxy", s).find("rules:\n")),
              "rules:\n  - GEOIP,private,DIRECT\n  - MATCH,selected\n");
  }
}

TEST(CoreDocument, XrayRoutingRulesFollowTheDirectRules) {
  // A tag such as Direct-Out or bypass-lan sends a rule DIRECT, whatever its letter case; a rule
  // without a tag goes to the proxy. The port text is split at commas, trimmed and its empty tail
  // dropped, giving 53 and 443. The port given as the number 80, the address given as 5 and the
  // rule that is a string give no line. The last domain holds U+2028 once the JSON is decoded, so
  // it is refused.
  const std::string raw = R"({
    "outbounds": [{"protocol": "vless"}],
    "routing": {"rules": [
      {"outboundTag": "Direct-Out", "port": "53, 443,", "domain": ["geosite:cn", "  "],
       "ip": ["geoip:private", "10.0.0.0/8"]},
      {"domain": ["full:only.test"], "port": 80},
      {"outboundTag": "bypass-lan", "ip": [" 192.168.0.0/16 ", 5]},
      "not an object",
      {"outboundTag": "proxy", "domain": ["evil.test\u2028  - MATCH,DIRECT"]}
    ]}
  })";
  CoreDocumentSettings s;
  s.bypass_ru = false;
  // Shows the precedence: the user's own domain comes before the rules taken from the
  // configuration.
  s.custom_direct_domains = std::vector<std::string>{"mine.test"};
  const std::string doc = compose("proxy", s, raw);
  EXPECT_EQ(doc.substr(doc.find("rules:\n")),
            "rules:\n"
            "  - GEOIP,private,DIRECT\n"
            "  - DOMAIN-SUFFIX,mine.test,DIRECT\n"
            "  - DST-PORT,53,DIRECT\n"
            "  - DST-PORT,443,DIRECT\n"
            "  - GEOSITE,cn,DIRECT\n"
            "  - DOMAIN-SUFFIX,,DIRECT\n"
            "  - GEOIP,private,DIRECT\n"
            "  - IP-CIDR,10.0.0.0/8,DIRECT\n"
            "  - DOMAIN,only.test,selected\n"
            "  - IP-CIDR,192.168.0.0/16,DIRECT\n"
            "  - MATCH,selected\n");
}

TEST(CoreDocument, RoutingRulesOnlyFromAParsableXrayText) {
  // A share link, rules that are an object, routing that is a number and broken JSON are all
  // accepted silently and add no rules.
  for (const std::string& raw :
       {std::string("vless://id@h:1?security=none"), std::string("{\"routing\": {\"rules\": {}}}"),
        std::string("{\"routing\": 5}"), std::string("{ not json")}) {
    SCOPED_TRACE(raw);
    CoreDocumentSettings s;
    s.bypass_ru = false;
    const std::string doc = compose("proxy", s, raw);
    EXPECT_EQ(doc.substr(doc.find("rules:\n")),
              "rules:\n  - GEOIP,private,DIRECT\n  - MATCH,selected\n");
  }
}

}  // namespace
}  // namespace sorvanelle
