#pragma once
// Decoding the parts of a share link. Hand-written on purpose: the rules are
// lenient in ways no URL library is (a stray "%" is kept, a result that is not
// UTF-8 falls back to the text as written), and the subscription readers must
// decode exactly as the configuration builder does.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sorvanelle {

enum class LinkDecoding {
  Form,     // query keys and values: "+" is a space
  Percent,  // the user part (a password): "+" is a plus sign
};

// `text` with every "%" followed by two hexadecimal digits replaced by that
// byte (and, in Form decoding, every "+" by a space). A "%" without two hex
// digits after it stays as it is. When the decoded bytes are not valid UTF-8
// the result is `text` unchanged, so a link never yields broken text.
std::string decode_link_component(std::string_view text, LinkDecoding decoding);

// Query keys to values, both form-decoded. Lookups are exact (letter case
// matters); a key given with an empty value is present.
using LinkQuery = std::map<std::string, std::string, std::less<>>;

// Splits `query` (the text after "?", without any "#name") on "&" and each
// pair at its first "=". Pairs without "=" are skipped; of two pairs with
// the same key the later one wins.
LinkQuery parse_link_query(std::string_view query);

// What parse_link_query(query) maps `key` to, or none, without building the
// map: readers that want one or two keys of a long query (pbk, spx and path
// values run to hundreds of bytes) decode only the value they keep.
std::optional<std::string> link_query_value(std::string_view query, std::string_view key);

}  // namespace sorvanelle
