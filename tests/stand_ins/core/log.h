#pragma once
// Output lines of the stand-in core. The system sends the core's output to
// its log file, so each line is flushed at once: a test reading that file
// while the core runs sees every line written so far.

#include <string_view>

namespace stand_in_core {

void log_line(std::string_view text);    // standard output
void error_line(std::string_view text);  // standard error

}  // namespace stand_in_core
