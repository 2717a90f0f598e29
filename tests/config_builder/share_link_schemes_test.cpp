#include "config_builder/share_link_schemes.h"

#include <gtest/gtest.h>

namespace sorvanelle {
namespace {

// The three readers of a scheme differ on purpose; each row pins one link
// against all three.
TEST(ShareLinkSchemes, EachReaderKeepsItsOwnRule) {
  struct Row {
    std::string_view link;
    std::optional<LinkScheme> built;
    bool usable;
    std::optional<std::string> listed;
  };
  const Row rows[] = {
      {"vless://id@h:1?type=tcp", LinkScheme::Vless, true, "VLESS"},
      {"VLESS://id@h:1?type=tcp", std::nullopt, true, "VLESS"},
      {"hysteria2://pw@h:1", LinkScheme::Hysteria2, true, "HYSTERIA2"},
      {"hy2://pw@h:1", LinkScheme::Hysteria2, false, "HY2"},
      {"trojan://pw@h:1", LinkScheme::Trojan, true, "TROJAN"},
      {"vmess://e30=", std::nullopt, false, "VMESS"},
      {"ss://x@h:1", std::nullopt, false, "SS"},
      {"socks://h:1", std::nullopt, false, "SOCKS"},
      {"wireguard://h:1", std::nullopt, false, std::nullopt},
      {"vless:/id@h:1", std::nullopt, false, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.link));
    const auto built = scheme_the_writer_builds(row.link);
    EXPECT_EQ(built ? std::optional(built->scheme) : std::nullopt, row.built);
    EXPECT_EQ(starts_with_usable_scheme(row.link), row.usable);
    const std::size_t separator = row.link.find("://");
    EXPECT_EQ(separator == std::string_view::npos
                  ? std::nullopt
                  : listed_scheme_name(row.link.substr(0, separator)),
              row.listed);
  }
}

}  // namespace
}  // namespace sorvanelle
