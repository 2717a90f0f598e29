#pragma once
// Every share-link scheme the program knows, and what each part of it does
// with a link of that scheme. Three readers look at the scheme, each by its
// own rule, and the differences are deliberate:
//
// - the configuration writer matches the prefix with its letter case as
//   written ("vless://", never "VLESS://"), because it builds exactly the
//   links it was given;
// - the usable check (may a label or smart-group member stand in for a host's
//   own configuration?) compares the prefix ignoring ASCII case;
// - the host list takes the scheme before "://", trimmed, ignoring ASCII
//   case, and lists links of schemes the writer cannot build too, so that the
//   user sees every server the subscription names.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config_builder/share_link.h"

namespace sorvanelle {

struct ShareLinkScheme {
  std::string_view name;             // upper case, as the host list shows it
  std::optional<LinkScheme> builds;  // what the writer builds from such a link
  bool usable;                       // passes the usable check
};

std::span<const ShareLinkScheme> share_link_schemes();

struct WriterScheme {
  LinkScheme scheme;
  std::size_t prefix_length;  // "scheme://"
};

// The scheme whose lower-case "<name>://" starts `link`, letter case significant.
std::optional<WriterScheme> scheme_the_writer_builds(std::string_view link);

// Whether `link` starts with the "<name>://" of a usable scheme, ignoring ASCII case.
bool starts_with_usable_scheme(std::string_view link);

// The scheme's upper-case name when `written` (the text before "://") names a
// listed scheme once trimmed.
std::optional<std::string> listed_scheme_name(std::string_view written);

}  // namespace sorvanelle
