#pragma once
// Port numbers written as text: decimal digits only, at most 65535. Readers
// differ on the leading '+' (share links and the configuration lines we
// write accept one, URLs do not) and on 0, which only some of them refuse.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sorvanelle {

enum class LeadingPlus { Refused, Allowed };

// Empty text, any other character, or a value above 65535 give nothing.
std::optional<std::uint16_t> parse_port_text(std::string_view text,
                                             LeadingPlus plus = LeadingPlus::Refused);

}  // namespace sorvanelle
