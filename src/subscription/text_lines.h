#pragma once
// The line and blank rules the subscription readers share.

#include <string_view>
#include <vector>

namespace sorvanelle {

// `text` without leading Unicode White_Space.
std::string_view trim_leading_white_space(std::string_view text);

// The pieces of `text` between line feeds, each trimmed of white space (which
// also takes the carriage return of a CRLF), empty pieces left out.
std::vector<std::string_view> trimmed_lines(std::string_view text);

}  // namespace sorvanelle
