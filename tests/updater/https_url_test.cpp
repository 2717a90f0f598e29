#include "updater/https_url.h"

#include <gtest/gtest.h>

namespace sorvanelle::updater {
namespace {

TEST(HttpsUrl, SplitsHttpsUrlsIntoRequestParts) {
  const struct {
    const char* text;
    const char* host;
    std::uint16_t port;
    const char* path;
  } rows[] = {
      {"https://updates.sorvanelle.test/updater/latest.json", "updates.sorvanelle.test", 443,
       "/updater/latest.json"},
      {"HTTPS://Updates.Sorvanelle.TEST:8443", "updates.sorvanelle.test", 8443, "/"},
      {"https://cdn.sorvanelle.test?x=1#part", "cdn.sorvanelle.test", 443, "/?x=1"},
      {"https://[::1]:9443/p/q?r", "::1", 9443, "/p/q?r"},
      {"https://127.0.0.1/pkg", "127.0.0.1", 443, "/pkg"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    auto url = parse_https_url(row.text);
    ASSERT_TRUE(url) << updater_error_text(url.error());
    EXPECT_EQ(url->host, row.host);
    EXPECT_EQ(url->port, row.port);
    EXPECT_EQ(url->path_and_query, row.path);
  }
}

TEST(HttpsUrl, RefusesEverythingButPlainHttpsUrls) {
  const struct {
    const char* text;
    UpdaterErrorKind kind;
  } rows[] = {
      {"http://updates.sorvanelle.test/pkg", UpdaterErrorKind::InsecureUrl},
      {"ftp://updates.sorvanelle.test/pkg", UpdaterErrorKind::InsecureUrl},
      {"//updates.sorvanelle.test/pkg", UpdaterErrorKind::InsecureUrl},
      {"https://user:pass@updates.sorvanelle.test/pkg", UpdaterErrorKind::InvalidUrl},
      {"https:///pkg", UpdaterErrorKind::InvalidUrl},
      {"https://updates.sorvanelle.test:0/pkg", UpdaterErrorKind::InvalidUrl},
      {"https://updates.sorvanelle.test:65536/pkg", UpdaterErrorKind::InvalidUrl},
      {"https://updates.sorvanelle.test:/pkg", UpdaterErrorKind::InvalidUrl},
      {"https://updates.sorvanelle.test/a b", UpdaterErrorKind::InvalidUrl},
      {"https://updates.sorvanelle.test/a\r\nX-Injected: 1", UpdaterErrorKind::InvalidUrl},
      {"https://upd_ates.sorvanelle.test/", UpdaterErrorKind::InvalidUrl},
      {"https://[::1/pkg", UpdaterErrorKind::InvalidUrl},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    auto url = parse_https_url(row.text);
    ASSERT_FALSE(url);
    EXPECT_EQ(url.error().kind, row.kind);
  }
}

TEST(HttpsUrl, ResolvesRedirectsToHttpsOnly) {
  const HttpsUrl base{"updates.sorvanelle.test", 8443, "/pkg/1.2.0"};
  auto same_host = resolve_redirect(base, "/mirror/1.2.0?sig=1");
  ASSERT_TRUE(same_host);
  EXPECT_EQ(same_host->text(), "https://updates.sorvanelle.test:8443/mirror/1.2.0?sig=1");
  auto other_host = resolve_redirect(base, "https://cdn.sorvanelle.test/1.2.0");
  ASSERT_TRUE(other_host);
  EXPECT_EQ(other_host->text(), "https://cdn.sorvanelle.test/1.2.0");

  const struct {
    const char* location;
    UpdaterErrorKind kind;
  } refused[] = {
      {"http://cdn.sorvanelle.test/1.2.0", UpdaterErrorKind::InsecureUrl},
      {"HTTP://cdn.sorvanelle.test/1.2.0", UpdaterErrorKind::InsecureUrl},
      {"//cdn.sorvanelle.test/1.2.0", UpdaterErrorKind::InvalidUrl},
      {"mirror/1.2.0", UpdaterErrorKind::InvalidUrl},
      {"file:///etc/passwd", UpdaterErrorKind::InvalidUrl},
      {"", UpdaterErrorKind::InvalidUrl},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.location);
    auto url = resolve_redirect(base, row.location);
    ASSERT_FALSE(url);
    EXPECT_EQ(url.error().kind, row.kind);
  }
}

}  // namespace
}  // namespace sorvanelle::updater
