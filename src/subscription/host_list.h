#pragma once
// The host list of a subscription: the first response's body read in
// whichever form it came (JSON hosts, Xray configuration, share-link or Clash
// lines, each possibly base64), renamed by the labels of the second response.

#include <string_view>
#include <vector>

#include "subscription/host_snapshot.h"

namespace sorvanelle {

// Never fails: a body that gives nothing gives an empty list.
std::vector<HostSnapshot> build_host_list(std::string_view body,
                                          const std::vector<HostLabel>& labels);

// The labels of a 2xx label response: JSON label objects, or share-link and
// Clash lines; placeholder names are left out.
std::vector<HostLabel> collect_host_labels(std::string_view label_body);

// Hosts named by the labels, each taking the raw configuration and protocol
// of the line host of the same name key when it has one.
std::vector<HostSnapshot> merge_labels_with_hosts(const std::vector<HostLabel>& labels,
                                                  const std::vector<HostSnapshot>& hosts);

}  // namespace sorvanelle
