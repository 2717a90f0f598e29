#pragma once
// The fakes' standard output and error, written and flushed at once so that
// a program started on the same streams (cmd's) comes after what was written.

#include <string_view>

namespace sorvanelle::fake_tools {

void put_out(std::string_view bytes);
void put_err(std::string_view bytes);

}  // namespace sorvanelle::fake_tools
