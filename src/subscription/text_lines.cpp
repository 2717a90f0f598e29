#include "subscription/text_lines.h"

#include "base/utf8_walk.h"
#include "base/white_space.h"

namespace sorvanelle {

std::string_view trim_leading_white_space(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const CodePointAt c = code_point_at(text, pos);
    if (!c.valid || !is_white_space(c.value)) break;
    pos += c.length;
  }
  return text.substr(pos);
}

std::vector<std::string_view> trimmed_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (true) {
    const std::size_t feed = text.find('\n');
    const std::string_view line = trim_white_space(text.substr(0, feed));
    if (!line.empty()) lines.push_back(line);
    if (feed == std::string_view::npos) break;
    text.remove_prefix(feed + 1);
  }
  return lines;
}

}  // namespace sorvanelle
