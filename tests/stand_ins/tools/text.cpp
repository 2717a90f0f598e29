#include "text.h"

namespace sorvanelle::fake_tools {

std::string lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool same_word(std::string_view a, std::string_view b) {
  return lowercase(a) == lowercase(b);
}

std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::optional<std::pair<std::string, std::string>> split_pair(std::string_view argument) {
  const auto equals = argument.find('=');
  if (equals == std::string_view::npos || equals == 0) return std::nullopt;
  return std::pair{lowercase(argument.substr(0, equals)), std::string(argument.substr(equals + 1))};
}

}  // namespace sorvanelle::fake_tools
