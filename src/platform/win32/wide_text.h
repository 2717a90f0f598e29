#pragma once
// UTF-8 <-> UTF-16 at the Win32 boundary. Kept free of <windows.h> so that only
// the .cpp files of this folder see the OS headers; wchar_t is 16 bits here.

#include <optional>
#include <string>
#include <string_view>

namespace sorvanelle::platform::win32 {

// Invalid UTF-8 becomes U+FFFD.
std::wstring to_wide(std::string_view utf8);

// Unpaired surrogates become U+FFFD: for text that is shown or stored.
std::string from_wide(std::wstring_view wide);

// nullopt when `wide` holds an unpaired surrogate: for text that is compared,
// where a replaced character could make two different texts equal.
std::optional<std::string> from_wide_exact(std::wstring_view wide);

}  // namespace sorvanelle::platform::win32
