#pragma once
// Trimming by the Unicode White_Space property (not only ASCII blanks:
// subscription texts carry no-break and ideographic spaces).

#include <string_view>

namespace sorvanelle {

bool is_white_space(char32_t code_point);

// `text` without leading and trailing White_Space characters. Bytes that are
// not valid UTF-8 are not white space and stop the trimming.
std::string_view trim_white_space(std::string_view text);

}  // namespace sorvanelle
