#pragma once
// Word comparisons as the Windows tools make them: ASCII letters in any case.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sorvanelle::fake_tools {

std::string lowercase(std::string_view text);
bool same_word(std::string_view a, std::string_view b);
std::string_view trim_blanks(std::string_view text);

// "key=value" split at the first '=', the key lowercased; nullopt without '='
// or with an empty key.
std::optional<std::pair<std::string, std::string>> split_pair(std::string_view argument);

}  // namespace sorvanelle::fake_tools
