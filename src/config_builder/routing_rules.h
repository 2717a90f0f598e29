#pragma once
// Rule lines from the routing section of an Xray configuration that a
// subscription supplies as a host's raw configuration.

#include <string>
#include <string_view>
#include <vector>

namespace sorvanelle {

// The rule lines (each "  - TYPE,value,target\n") for the rules at
// routing.rules of `raw_config` when it is an Xray JSON text; none otherwise.
std::vector<std::string> xray_routing_rule_lines(std::string_view raw_config);

// "  - TYPE,value,target\n" for a value taken from outside, with the
// "regexp:", "domain:", "full:" and "geosite:" prefixes choosing the type;
// nothing when the value could change the line's structure.
void append_domain_rule(std::vector<std::string>& lines, std::string_view item,
                        std::string_view target);
void append_rule(std::vector<std::string>& lines, std::string_view type, std::string_view value,
                 std::string_view target);

}  // namespace sorvanelle
