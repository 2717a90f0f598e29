#pragma once
// The kind of a host ("smart", "auto", "whitelist", "single", "external") and
// the line the page shows under it.

#include <optional>
#include <string>
#include <string_view>

namespace sorvanelle {

// "smart", "auto", "whitelist" or "single", from the words of a name.
// "external" never comes from a name: only a host object's kind text sets it.
std::string classify_host_kind(std::string_view text);

// The kind's description; none for "single" and for texts that are no kind.
std::optional<std::string> host_kind_description(std::string_view kind);

}  // namespace sorvanelle
