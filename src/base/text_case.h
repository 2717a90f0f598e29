#pragma once
// Unicode case and letter classes for matching host names. Names arrive in
// Russian and English (and anything else a provider types), so ASCII rules
// would miss "германия" against "ГЕРМАН".

#include <string>
#include <string_view>

#include "base/ascii_case.h"

namespace sorvanelle {

// Full upper case (one character may become several: "ß" gives "SS"). Bytes
// that are not UTF-8 are copied unchanged.
std::string to_upper_unicode(std::string_view text);

// Full lower case of valid UTF-8 (U+0130 becomes two characters; the final
// sigma's context rule is left out). Bytes that are not UTF-8 are copied.
std::string to_lower_unicode(std::string_view text);

// The first character of the full lower-case mapping (the character itself
// when it has none).
char32_t to_lower_first(char32_t c);

// Alphabetic or Numeric (general categories Nd, Nl, No).
bool is_alphanumeric(char32_t c);

}  // namespace sorvanelle
