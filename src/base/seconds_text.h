#pragma once
// A time limit as our messages name it: limits are set in seconds, so "20 s",
// or "1.5 s" for one that is not whole.

#include <chrono>
#include <string>

namespace sorvanelle {

std::string seconds_text(std::chrono::milliseconds limit);

}  // namespace sorvanelle
