#pragma once
// The text of a std::error_code as UTF-8, for errors that reach the page.
//
// error_code::message() is not fit for that on Windows: mingw's runtime asks
// the system for the message in the ANSI code page, so a Russian or Chinese
// Windows hands back bytes that are not UTF-8 and that a JSON answer cannot
// carry.

#include <string>
#include <system_error>

namespace sorvanelle::platform {

// Windows: a system error's text comes from FormatMessageW, converted to
// UTF-8. POSIX: the errno text. Any other category's message is decoded as
// UTF-8 with invalid bytes replaced, so the answer is always UTF-8.
std::string error_text(const std::error_code& error);

}  // namespace sorvanelle::platform
