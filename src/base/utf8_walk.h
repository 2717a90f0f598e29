#pragma once
// Walking a text character by character. Subscription texts are UTF-8 in
// practice, but a body that is not must still be read without harm: a byte
// that starts no valid sequence is reported on its own so callers can copy it
// through unchanged.

#include <cstddef>
#include <string_view>

namespace sorvanelle {

struct CodePointAt {
  char32_t value = 0;      // the scalar value, or the lone byte when !valid
  std::size_t length = 1;  // bytes taken from the text
  bool valid = true;
};

// The character that starts at `pos` (which must be inside `text`).
CodePointAt code_point_at(std::string_view text, std::size_t pos);

template <typename F>
void for_each_code_point(std::string_view text, F&& f) {
  for (std::size_t pos = 0; pos < text.size();) {
    const CodePointAt c = code_point_at(text, pos);
    f(c.value);
    pos += c.length;
  }
}

}  // namespace sorvanelle
