#include "config_builder/share_link.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvanelle {
namespace {

TEST(ShareLink, SplitsUserHostPortAndQuery) {
  struct Case {
    const char* name;
    std::string link;
    LinkScheme scheme;
    std::string user;
    std::string host;
    std::uint16_t port;
    LinkQuery query;
  };
  const Case cases[] = {
      {"vless with a bare ?", "vless://id@h.test:443?", LinkScheme::Vless, "id", "h.test", 443, {}},
      {"vless id is not decoded",
       "vless://id+x%41@h.test:0?a=b",
       LinkScheme::Vless,
       "id+x%41",
       "h.test",
       0,
       {{"a", "b"}}},
      {"hy2 password decoded",
       "hy2://p%40ss@h.test:8443",
       LinkScheme::Hysteria2,
       "p@ss",
       "h.test",
       8443,
       {}},
      {"plus stays in the password, not in the query",
       "trojan://a+b@h.test:443?k=a+b",
       LinkScheme::Trojan,
       "a+b",
       "h.test",
       443,
       {{"k", "a b"}}},
      {"last @ decides, IPv6 keeps brackets",
       "trojan://a@b@[2001:db8::1]:443",
       LinkScheme::Trojan,
       "a@b",
       "[2001:db8::1]",
       443,
       {}},
      {"port with plus and leading zeros",
       "trojan://pw@h.test:+0080",
       LinkScheme::Trojan,
       "pw",
       "h.test",
       80,
       {}},
      {"highest port",
       "hysteria2://pw@h.test:65535",
       LinkScheme::Hysteria2,
       "pw",
       "h.test",
       65535,
       {}},
      // Mends: a name without a query, and an empty path, are standard links.
      {"name without query",
       "hysteria2://pw@h.test:443#Name",
       LinkScheme::Hysteria2,
       "pw",
       "h.test",
       443,
       {}},
      {"trojan name without query",
       "trojan://pw@h.test:443#Name",
       LinkScheme::Trojan,
       "pw",
       "h.test",
       443,
       {}},
      {"empty path before the query",
       "hysteria2://pw@h.test:443/?insecure=1",
       LinkScheme::Hysteria2,
       "pw",
       "h.test",
       443,
       {{"insecure", "1"}}},
      {"empty path at the end",
       "trojan://pw@h.test:443/#Name",
       LinkScheme::Trojan,
       "pw",
       "h.test",
       443,
       {}},
      {"vless empty path",
       "vless://id@h.test:443/?type=ws",
       LinkScheme::Vless,
       "id",
       "h.test",
       443,
       {{"type", "ws"}}},
      {"name ends the query",
       "trojan://pw@h.test:443?a=1#n&b=2",
       LinkScheme::Trojan,
       "pw",
       "h.test",
       443,
       {{"a", "1"}}},
      {"? inside the name is not a query",
       "trojan://pw@h.test:443#n?a=1",
       LinkScheme::Trojan,
       "pw",
       "h.test",
       443,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto link = read_share_link(c.link);
    ASSERT_TRUE(link) << config_error_text(link.error());
    EXPECT_EQ(link->scheme, c.scheme);
    EXPECT_EQ(link->user, c.user);
    EXPECT_EQ(link->host, c.host);
    EXPECT_EQ(link->port, c.port);
    EXPECT_EQ(link->query, c.query);
  }
}

TEST(ShareLink, NamesTheFirstMalformedPart) {
  struct Case {
    const char* link;
    const char* text;
  };
  const Case cases[] = {
      {"vless://id@h.test:443", "invalid VLESS URI: missing query"},
      {"vless://nothing", "invalid VLESS URI: missing query"},
      {"vless://id@h.test:443#n?x=1", "invalid VLESS URI: missing query"},
      {"vless://h.test:443?type=ws", "invalid VLESS URI: missing user or endpoint"},
      {"trojan://h.test:443", "invalid VLESS URI: missing auth or endpoint"},
      {"hy2://h.test:443?sni=a@b", "invalid VLESS URI: missing auth or endpoint"},
      {"hy2://pw@h.test", "invalid VLESS URI: missing server port"},
      {"trojan://pw:443@h.test", "invalid VLESS URI: missing server port"},
      {"trojan://pw@h.test:70000", "invalid VLESS URI: invalid server port"},
      {"trojan://pw@h.test:99999999999999999999", "invalid VLESS URI: invalid server port"},
      {"trojan://pw@h.test:", "invalid VLESS URI: invalid server port"},
      {"trojan://pw@h.test:+", "invalid VLESS URI: invalid server port"},
      {"trojan://pw@h.test:-1", "invalid VLESS URI: invalid server port"},
      {"trojan://pw@h.test:4 43", "invalid VLESS URI: invalid server port"},
      {"trojan://pw@h.test:443//", "invalid VLESS URI: invalid server port"},
      {"trojan://pw@h.test:443/path", "invalid VLESS URI: invalid server port"},
      {"trojan://pw@[::1]", "invalid VLESS URI: invalid server port"},
      {"ss://YWVz@h.test:443", "unsupported protocol or format"},
      {"VLESS://id@h.test:443?", "unsupported protocol or format"},
      {"hysteria://pw@h.test:443", "unsupported protocol or format"},
      {"", "unsupported protocol or format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    auto link = read_share_link(c.link);
    ASSERT_FALSE(link);
    EXPECT_EQ(config_error_text(link.error()), c.text);
  }
}

}  // namespace
}  // namespace sorvanelle
