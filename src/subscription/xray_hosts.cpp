#include "subscription/xray_hosts.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/json_lookup.h"
#include "base/json_reader.h"
#include "base/text_case.h"
#include "base/white_space.h"
#include "subscription/country_names.h"
#include "subscription/host_kind.h"
#include "subscription/host_naming.h"
#include "subscription/raw_config.h"
#include "subscription/xray_protocols.h"

namespace sorvanelle {
namespace {

// Only the "protocol" member counts here; "type" names balancers and the like.
const std::string* known_protocol(const JsonValue& outbound) {
  const JsonValue* protocol = json_member_of_kind(outbound, "protocol", JsonValue::Kind::String);
  if (!protocol) return nullptr;
  return is_known_xray_protocol(protocol->text) ? &protocol->text : nullptr;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Speed-test and fallback entries, and the "-AS" entries of providers, are
// not hosts a user picks.
bool is_hidden_tag(std::string_view text) {
  const std::string upper = to_upper_unicode(text);
  return upper.find("TEST") != std::string::npos || upper.find("FAST") != std::string::npos ||
         ends_with(upper, "-AS");
}

std::unordered_set<std::string> balancer_member_tags(const std::vector<JsonValue>& outbounds) {
  std::unordered_set<std::string> tags;
  for (const JsonValue& outbound : outbounds) {
    const JsonValue* type = json_member_of_kind(outbound, "type", JsonValue::Kind::String);
    if (!type || type->text != "urltest") continue;
    const JsonValue* members = outbound.find("outbounds");
    if (!members || members->kind != JsonValue::Kind::Array) continue;
    for (const JsonValue& tag : members->items) {
      if (tag.kind == JsonValue::Kind::String) tags.insert(tag.text);
    }
  }
  return tags;
}

std::vector<HostSnapshot> hosts_from_outbounds(const std::vector<JsonValue>& outbounds) {
  const auto member_tags = balancer_member_tags(outbounds);
  std::vector<HostSnapshot> hosts;
  for (const JsonValue& outbound : outbounds) {
    const JsonValue* tag = json_member_of_kind(outbound, "tag", JsonValue::Kind::String);
    const std::string* protocol = known_protocol(outbound);
    if (!tag || !protocol || member_tags.count(tag->text) > 0) continue;
    NamedCountry named = group_display_name(tag->text);
    if (is_hidden_tag(tag->text) || is_hidden_tag(named.name)) continue;
    HostSnapshot host;
    host.kind = classify_host_kind(named.name);
    host.group = classify_host_group("", "", named.name);
    host.description = description_of_object(outbound);
    if (!host.description) host.description = host_kind_description(host.kind);
    host.id = host_id_slug(named.name, hosts.size());
    host.name = std::move(named.name);
    host.cityLabel = country_name_en(named.code);
    host.countryCode = std::move(named.code);
    host.protocol = ascii_upper(*protocol) + " | XRAY";
    host.rawConfig = wrap_xray_outbound(outbound);
    hosts.push_back(std::move(host));
  }
  return hosts;
}

// Every name a label may give an outbound: the Russian display name, the tag
// itself, and the tag with its country code spelt out in Russian and English.
std::vector<std::string> outbound_name_keys(const std::string& tag) {
  std::vector<std::string> keys = {alnum_key(group_display_name(tag).name), alnum_key(tag)};
  if (const auto label = split_country_label(tag)) {
    const std::string_view rest = trim_white_space(label->rest);
    for (const std::string& country :
         {country_name_ru(label->code), country_name_en(label->code)}) {
      keys.push_back(alnum_key(country_display_text(country, rest)));
    }
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

std::vector<HostSnapshot> hosts_from_labels(const std::vector<JsonValue>& outbounds,
                                            const std::vector<HostLabel>& labels) {
  std::unordered_map<std::string, std::string> raw_by_key;
  for (const JsonValue& outbound : outbounds) {
    const JsonValue* tag = json_member_of_kind(outbound, "tag", JsonValue::Kind::String);
    if (!tag || !known_protocol(outbound)) continue;
    const std::string raw = wrap_xray_outbound(outbound);
    for (std::string& key : outbound_name_keys(tag->text)) raw_by_key.insert_or_assign(key, raw);
  }
  std::vector<HostSnapshot> hosts;
  for (const HostLabel& label : labels) {
    if (is_placeholder_name(label.name)) continue;
    std::optional<std::string> match;
    if (const auto found = raw_by_key.find(alnum_key(label.name)); found != raw_by_key.end()) {
      match = found->second;
    }
    HostSnapshot host;
    host.kind = classify_host_kind(label.name);
    host.rawConfig = choose_raw_config(label.raw, match);
    // A wrapped outbound holds nothing but "outbounds", so reading it back for
    // a description could only ever give the kind's own.
    host.description = match && *host.rawConfig == *match
                           ? host_kind_description(host.kind)
                           : server_description_of(*host.rawConfig, host.kind);
    host.id = host_id_slug(label.name, hosts.size());
    host.name = label.name;
    host.countryCode = label.countryCode;
    host.cityLabel = country_name_en(label.countryCode);
    host.protocol = "XRAY | REMNAWAVE";
    host.group = label.group;
    hosts.push_back(std::move(host));
  }
  return hosts;
}

}  // namespace

std::vector<HostSnapshot> hosts_from_xray_config(std::string_view text,
                                                 const std::vector<HostLabel>& labels) {
  const auto value = parse_json(text);
  if (!value) return {};
  return hosts_from_xray_value(*value, labels);
}

std::vector<HostSnapshot> hosts_from_xray_value(const JsonValue& value,
                                                const std::vector<HostLabel>& labels) {
  const JsonValue* outbounds = value.find("outbounds");
  if (!outbounds || outbounds->kind != JsonValue::Kind::Array) return {};
  if (!labels.empty()) {
    auto hosts = hosts_from_labels(outbounds->items, labels);
    if (!hosts.empty()) return hosts;
  }
  return hosts_from_outbounds(outbounds->items);
}

}  // namespace sorvanelle
