#include "subscription/subscription_link.h"

#include <gtest/gtest.h>

namespace sorvanelle {
namespace {

struct LinkCase {
  const char* text;
  const char* host;  // nullptr: the text is no link
  int port;          // -1: none written
  const char* path_and_query;
};

TEST(ParseLink, ReadsLinksAsBrowsersDo) {
  const LinkCase cases[] = {
      {"https://sub1.sorvanelle.test/sub/abc", "sub1.sorvanelle.test", -1, "/sub/abc"},
      {"HTTPS://SUB1.Sorvanelle.TEST:8443/a?b#c", "sub1.sorvanelle.test", 8443, "/a?b"},
      // The parser-disagreement links: what ends the authority and which
      // "@" ends the user information decide the host.
      {"https://evil.example\\@sub1.sorvanelle.test/x", "evil.example", -1,
       "/@sub1.sorvanelle.test/x"},
      {"https://sub1.sorvanelle.test@evil.example/x", "evil.example", -1, "/x"},
      {"https://a@b@sub1.sorvanelle.test/", "sub1.sorvanelle.test", -1, "/"},
      {"https://user:pw@sub1.sorvanelle.test", "sub1.sorvanelle.test", -1, "/"},
      {"https://sub1.sorvanelle.test?x@evil.example", "sub1.sorvanelle.test", -1,
       "/?x@evil.example"},
      {"https://sub1.sorvanelle.test#@evil.example/", "sub1.sorvanelle.test", -1, "/"},
      {"https://sub1.sorvanelle.test\\sub\\abc", "sub1.sorvanelle.test", -1, "/sub/abc"},
      {"https:\\\\sub1.sorvanelle.test/x", "sub1.sorvanelle.test", -1, "/x"},
      {"https:sub1.sorvanelle.test/x", "sub1.sorvanelle.test", -1, "/x"},
      {"https://sub1.sorvanelle.te\tst/x\n", "sub1.sorvanelle.test", -1, "/x"},
      {"https://sub1%2Esorvanelle.test/", "sub1.sorvanelle.test", -1, "/"},
      {"https://sub1.sorvanelle.test.evil.example/", "sub1.sorvanelle.test.evil.example", -1, "/"},
      {"https://[::1]:8443/x", "[::1]", 8443, "/x"},
      // Ports.
      {"https://sub1.sorvanelle.test:0/", "sub1.sorvanelle.test", 0, "/"},
      {"https://sub1.sorvanelle.test:65535/", "sub1.sorvanelle.test", 65535, "/"},
      {"https://sub1.sorvanelle.test:/", "sub1.sorvanelle.test", -1, "/"},
      {"https://sub1.sorvanelle.test:65536/", nullptr, 0, nullptr},
      {"https://sub1.sorvanelle.test:44a/", nullptr, 0, nullptr},
      // Paths: dot segments resolved, unsafe bytes encoded, query kept.
      {"https://h.test/a/../b/./c", "h.test", -1, "/b/c"},
      {"https://h.test/a/%2e%2E/b/%2e", "h.test", -1, "/b/"},
      {"https://h.test/../../etc", "h.test", -1, "/etc"},
      {"https://h.test/a b\"?q r'\\", "h.test", -1, "/a%20b%22?q%20r%27\\"},
      {"https://h.test/\xD0\xBF", "h.test", -1, "/%D0%BF"},
      // Not links.
      {"https://", nullptr, 0, nullptr},
      {"https://user@/x", nullptr, 0, nullptr},
      {"https://exa mple.test/", nullptr, 0, nullptr},
      {"https://exa%20mple.test/", nullptr, 0, nullptr},
      {"sub1.sorvanelle.test/x", nullptr, 0, nullptr},
      {"://x", nullptr, 0, nullptr},
      {"", nullptr, 0, nullptr},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto link = parse_link(c.text);
    if (c.host == nullptr) {
      EXPECT_FALSE(link.has_value());
      continue;
    }
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->scheme, "https");
    EXPECT_EQ(link->host, c.host);
    EXPECT_EQ(link->port ? int(*link->port) : -1, c.port);
    EXPECT_EQ(link->path_and_query, c.path_and_query);
  }
}

TEST(ParseLink, OtherSchemesKeepOnlyTheirScheme) {
  for (const char* text :
       {"vless://id@sub1.sorvanelle.test:443", "HTTP://h.test/", "ftp://h.test/"}) {
    SCOPED_TRACE(text);
    const auto link = parse_link(text);
    ASSERT_TRUE(link.has_value());
    EXPECT_NE(link->scheme, "https");
  }
  EXPECT_EQ(parse_link("vless://id@h.test")->host, "");
  EXPECT_EQ(effective_port(*parse_link("https://h.test/")), 443);
  EXPECT_EQ(effective_port(*parse_link("https://h.test:8443/")), 8443);
}

}  // namespace
}  // namespace sorvanelle
