#pragma once
// The outbound protocols of Xray configurations that name a server: an
// outbound with one of these gives a host and passes the usable check; any
// other (freedom, blackhole, dns, balancer types) is routing machinery.

#include <string_view>

namespace sorvanelle {

// Compared exactly, letter case included, as Xray itself reads them.
bool is_known_xray_protocol(std::string_view protocol);

}  // namespace sorvanelle
