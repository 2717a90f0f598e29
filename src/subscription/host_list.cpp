#include "subscription/host_list.h"

#include <optional>
#include <string>
#include <unordered_map>

#include "base/json_reader.h"
#include "subscription/country_names.h"
#include "subscription/host_kind.h"
#include "subscription/host_name_dedupe.h"
#include "subscription/host_naming.h"
#include "subscription/json_hosts.h"
#include "subscription/line_hosts.h"
#include "subscription/raw_config.h"
#include "subscription/text_decoders.h"
#include "subscription/text_lines.h"
#include "subscription/xray_hosts.h"

namespace sorvanelle {
namespace {

// JSON bodies never pass for base64: "{" and "[" are outside its alphabet.
std::string decoded_or_plain(std::string_view body) {
  if (auto decoded = decode_base64_lenient(body)) return std::move(*decoded);
  return std::string(body);
}

std::optional<HostSnapshot> host_from_line(std::string_view line, std::size_t index) {
  if (auto host = host_from_share_link(line, index)) return host;
  return host_from_clash_line(line, index);
}

std::vector<HostSnapshot> hosts_from_lines(std::string_view text) {
  std::vector<HostSnapshot> hosts;
  for (const std::string_view line : trimmed_lines(text)) {
    if (auto host = host_from_line(line, hosts.size())) hosts.push_back(std::move(*host));
  }
  return hosts;
}

struct LineMatch {
  std::optional<std::string> raw_config;
  std::string protocol;
};

}  // namespace

std::vector<HostSnapshot> merge_labels_with_hosts(const std::vector<HostLabel>& labels,
                                                  const std::vector<HostSnapshot>& hosts) {
  std::unordered_map<std::string, LineMatch> by_key;
  by_key.reserve(hosts.size());
  for (const HostSnapshot& host : hosts) {
    by_key.insert_or_assign(alnum_key(host.name), LineMatch{host.rawConfig, host.protocol});
  }
  std::vector<HostSnapshot> merged;
  for (const HostLabel& label : labels) {
    if (is_placeholder_name(label.name)) continue;
    const auto match = by_key.find(alnum_key(label.name));
    const bool matched = match != by_key.end();
    HostSnapshot host;
    host.kind = classify_host_kind(label.name);
    host.rawConfig =
        choose_raw_config(label.raw, matched ? match->second.raw_config : std::nullopt);
    host.description = server_description_of(*host.rawConfig, host.kind);
    host.id = host_id_slug(label.name, merged.size());
    host.name = label.name;
    host.countryCode = label.countryCode;
    host.cityLabel = country_name_en(label.countryCode);
    host.protocol = matched ? match->second.protocol : "XRAY | REMNAWAVE";
    host.group = label.group;
    merged.push_back(std::move(host));
  }
  return merged;
}

std::vector<HostSnapshot> build_host_list(std::string_view body,
                                          const std::vector<HostLabel>& labels) {
  const std::string text = decoded_or_plain(body);
  const std::string_view start = trim_leading_white_space(text);
  if (!start.empty() && (start.front() == '{' || start.front() == '[')) {
    // Read once: a body that holds no host objects is tried as an Xray
    // configuration, and a large one should not be read twice for that.
    if (const auto value = parse_json(text)) {
      if (auto hosts = hosts_from_json_value(*value)) return dedupe_host_names(std::move(*hosts));
      if (start.front() == '{') {
        auto hosts = hosts_from_xray_value(*value, labels);
        if (!hosts.empty()) return dedupe_host_names(std::move(hosts));
      }
    }
  }
  std::vector<HostSnapshot> hosts = hosts_from_lines(text);
  if (!labels.empty()) {
    auto merged = merge_labels_with_hosts(labels, hosts);
    if (!merged.empty()) return dedupe_host_names(std::move(merged));
  }
  return dedupe_host_names(std::move(hosts));
}

std::vector<HostLabel> collect_host_labels(std::string_view label_body) {
  const std::string text = decoded_or_plain(label_body);
  std::vector<HostLabel> labels;
  if (const auto value = parse_json(text)) {
    collect_json_host_labels(*value, labels);
    return labels;
  }
  for (const std::string_view line : trimmed_lines(text)) {
    auto host = host_from_line(line, 0);
    if (!host || is_placeholder_name(host->name)) continue;
    labels.push_back({std::move(host->name), std::move(host->countryCode), std::string(line),
                      std::move(host->group)});
  }
  return labels;
}

}  // namespace sorvanelle
