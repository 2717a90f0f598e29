#pragma once
// Hosts from one Xray JSON configuration: one per proxy outbound, or, when
// labels were read, one per label with the outbounds supplying raw
// configurations by name.

#include <string_view>
#include <vector>

#include "base/json_value.h"
#include "subscription/host_snapshot.h"

namespace sorvanelle {

// Empty when the text is no configuration with an "outbounds" array or
// nothing in it qualifies. An empty `labels` reads the outbounds alone.
std::vector<HostSnapshot> hosts_from_xray_config(std::string_view text,
                                                 const std::vector<HostLabel>& labels);

// The same for a configuration already read.
std::vector<HostSnapshot> hosts_from_xray_value(const JsonValue& value,
                                                const std::vector<HostLabel>& labels);

}  // namespace sorvanelle
