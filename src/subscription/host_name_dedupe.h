#pragma once
// The last step of every host list: names made unique per group, and the one
// host the page selects first.

#include <vector>

#include "subscription/host_snapshot.h"

namespace sorvanelle {

// The second host of a group with a name as read becomes "name · B", the
// third "name · C", and so on; `selected` is set for the first host that is
// online and enabled only. Order and length are kept.
std::vector<HostSnapshot> dedupe_host_names(std::vector<HostSnapshot> hosts);

}  // namespace sorvanelle
