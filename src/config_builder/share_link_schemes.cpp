#include "config_builder/share_link_schemes.h"

#include <array>

#include "base/ascii_case.h"
#include "base/white_space.h"

namespace sorvanelle {
namespace {

// The writer's order of prefixes is the order of this table: no name is the
// start of another name's prefix, so the order does not decide a match.
constexpr std::array<ShareLinkScheme, 8> kSchemes = {{
    {"HYSTERIA2", LinkScheme::Hysteria2, true},
    // The short form is built but not usable: a label or smart-group member
    // written this way does not replace the host's own configuration.
    {"HY2", LinkScheme::Hysteria2, false},
    {"VLESS", LinkScheme::Vless, true},
    {"TROJAN", LinkScheme::Trojan, true},
    // Listed so that the user sees them; the writer has no entry for them.
    {"VMESS", std::nullopt, false},
    {"SS", std::nullopt, false},
    {"HTTP", std::nullopt, false},
    {"SOCKS", std::nullopt, false},
}};

// "name" followed by "://" at the start of `link`, the name compared by `same`.
template <typename Same>
bool starts_with_scheme(std::string_view link, std::string_view name, Same same) {
  return link.size() >= name.size() + 3 && same(link.substr(0, name.size()), name) &&
         link.substr(name.size(), 3) == "://";
}

}  // namespace

std::span<const ShareLinkScheme> share_link_schemes() {
  return kSchemes;
}

std::optional<WriterScheme> scheme_the_writer_builds(std::string_view link) {
  const auto lower_case_equal = [](std::string_view written, std::string_view name) {
    return written == ascii_lower(name);
  };
  for (const ShareLinkScheme& s : kSchemes) {
    if (s.builds && starts_with_scheme(link, s.name, lower_case_equal)) {
      return WriterScheme{*s.builds, s.name.size() + 3};
    }
  }
  return std::nullopt;
}

bool starts_with_usable_scheme(std::string_view link) {
  for (const ShareLinkScheme& s : kSchemes) {
    if (s.usable && starts_with_scheme(link, s.name, equals_ignoring_ascii_case)) return true;
  }
  return false;
}

std::optional<std::string> listed_scheme_name(std::string_view written) {
  const std::string_view trimmed = trim_white_space(written);
  for (const ShareLinkScheme& s : kSchemes) {
    if (equals_ignoring_ascii_case(trimmed, s.name)) return std::string(s.name);
  }
  return std::nullopt;
}

}  // namespace sorvanelle
