#pragma once
// Lenient decoders for subscription texts. Providers send bodies and
// descriptions in base64 of either alphabet, wrapped or not, padded or not;
// rejecting any of those forms would lose that provider's hosts, so the
// decoders take them all and fall back to the text as sent.

#include <optional>
#include <string>
#include <string_view>

#include "base/link_component.h"

namespace sorvanelle {

// Standard and URL-safe alphabets mixed, ASCII blanks skipped, the first "="
// ends the data, a trailing partial byte is dropped. None when another byte
// appears or the decoded bytes are not UTF-8; a text without symbols gives "".
std::optional<std::string> decode_base64_lenient(std::string_view text);

// 0-15 for an ASCII hexadecimal digit of either case.
std::optional<int> hex_digit_value(unsigned char byte);

// Form decoding of one share-link component ("+" is a space); the text
// unchanged when the result would not be UTF-8.
std::string percent_decode_form(std::string_view text);

// The form-decoded pairs of a query; none when there is no query at all.
std::optional<LinkQuery> parse_query_pairs(std::optional<std::string_view> query);

// A description sent in base64 is shown decoded; anything that does not decode
// to readable text (control characters other than white space) is shown as sent.
std::string decode_description_text(std::string_view text);

}  // namespace sorvanelle
