#pragma once
// Whether a word of a host name is an IP address in its standard text form
// (dotted IPv4, or IPv6 with "::" and a dotted tail allowed), so that names
// can drop the addresses providers put into them.

#include <string_view>

namespace sorvanelle {

bool is_ipv4_text(std::string_view text);
bool is_ipv6_text(std::string_view text);
bool is_ip_address_text(std::string_view text);

}  // namespace sorvanelle
