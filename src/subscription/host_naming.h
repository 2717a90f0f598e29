#pragma once
// Rules that turn the free-text name of a host into the fields the page
// groups, keys and matches it by.

#include <string>
#include <string_view>
#include <vector>

namespace sorvanelle {

// "bs" (whitelist route) when the group, kind or name texts carry the
// whitelist mark, otherwise "main". Pass empty texts for what a reader lacks.
std::string classify_host_group(std::string_view group_text, std::string_view kind_text,
                                std::string_view name);

// "germany-1-0" for ("Germany 1", 0); "host-4" when no ASCII letter or digit
// is left.
std::string host_id_slug(std::string_view name, std::size_t index);

// The words of a name that are no addresses (IP addresses, host:port pairs,
// dotted server names with digits), unchanged.
std::vector<std::string_view> name_words(std::string_view text);

// The name of a whitelist host read from a host object: addresses dropped,
// the Russian country name when nothing is left, and the mark "[ БС ]"
// appended unless the name already carries it.
std::string whitelist_host_name(std::string_view name, std::string_view code);

// Texts that name no real host ("FAST", "TEST", expired subscription notices).
bool is_placeholder_name(std::string_view text);

// Lower-cased letters and digits only, so that "Germany 1" and "GERMANY-1"
// from two readings of a subscription meet.
std::string alnum_key(std::string_view text);

}  // namespace sorvanelle
