#pragma once
// UTF-8 checks and conversions. Text inside the program is UTF-8; UTF-16 exists
// only at the Win32 boundary.

#include <string>
#include <string_view>

namespace sorvanelle {

bool is_valid_utf8(std::string_view bytes);

// Decodes `bytes`, replacing every ill-formed sequence by U+FFFD with the
// "maximal subpart" rule of Unicode (one U+FFFD per maximal prefix of a valid
// sequence, or per single bad byte), as WHATWG and ICU do.
std::string decode_utf8_lossy(std::string_view bytes);

// Lossy in both directions: invalid UTF-8 and unpaired surrogates become U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

// Appends the UTF-8 form of `code_point` (which must be a scalar value).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace sorvanelle
