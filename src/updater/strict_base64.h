#pragma once
// The updater's base64: the standard alphabet with padding and nothing else
// (no white space, no URL-safe letters). The key and the signatures are
// written by tools, never by hand, so there is nothing to be lenient about.

#include <optional>
#include <string>
#include <string_view>

namespace sorvanelle::updater {

std::optional<std::string> decode_base64_strict(std::string_view text);

}  // namespace sorvanelle::updater
