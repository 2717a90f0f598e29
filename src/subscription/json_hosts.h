#pragma once
// Hosts and labels from JSON: host objects ({"hosts": [...]}, {"servers":
// [...]} or a bare array) and label objects named by "remarks", "ps", "name"
// or "tag".

#include <optional>
#include <string_view>
#include <vector>

#include "base/json_value.h"
#include "subscription/host_snapshot.h"

namespace sorvanelle {

// None when the text is no JSON, holds no host array, or no element of it is
// a named host object.
std::optional<std::vector<HostSnapshot>> hosts_from_json_body(std::string_view text);

// The same for a body already read, so that one reading serves every JSON form.
std::optional<std::vector<HostSnapshot>> hosts_from_json_value(const JsonValue& value);

// One host per named object; an element's position counts for its id even
// when earlier elements gave no host.
std::vector<HostSnapshot> hosts_from_json_array(const std::vector<JsonValue>& elements);

// Appends the labels of `value` (arrays searched element by element, objects
// without a label text not searched further); placeholder names are skipped.
void collect_json_host_labels(const JsonValue& value, std::vector<HostLabel>& out);

}  // namespace sorvanelle
