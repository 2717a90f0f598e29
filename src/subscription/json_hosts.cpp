#include "subscription/json_hosts.h"

#include "base/json_lookup.h"
#include "base/json_reader.h"
#include "base/text_case.h"
#include "base/white_space.h"
#include "subscription/country_names.h"
#include "subscription/host_kind.h"
#include "subscription/host_naming.h"
#include "subscription/json_text.h"
#include "subscription/line_hosts.h"
#include "subscription/raw_config.h"

namespace sorvanelle {
namespace {

std::optional<std::string> raw_config_of(const JsonValue& element) {
  if (element.find("outbounds")) return compact_sorted_json(element);
  for (const std::string_view key : {"rawConfig", "raw_config", "uri", "link"}) {
    const JsonValue* text = json_member_of_kind(element, key, JsonValue::Kind::String);
    if (text && !trim_white_space(text->text).empty()) return text->text;
  }
  for (const std::string_view key : {"config", "rawConfig", "outbound"}) {
    const JsonValue* object = json_member_of_kind(element, key, JsonValue::Kind::Object);
    if (!object) continue;
    if (object->find("outbounds")) return compact_sorted_json(*object);
    if (object->find("protocol") || object->find("settings")) return wrap_xray_outbound(*object);
  }
  return std::nullopt;
}

std::string protocol_of_raw(const std::optional<std::string>& raw) {
  if (!raw) return "UNSUPPORTED";
  if (auto link_protocol = share_link_protocol_of(*raw)) return std::move(*link_protocol);
  const auto value = parse_json(*raw);
  if (!value) return "UNSUPPORTED";
  const JsonValue* outbounds = json_member_of_kind(*value, "outbounds", JsonValue::Kind::Array);
  if (!outbounds) return "UNSUPPORTED";
  for (const JsonValue& outbound : outbounds->items) {
    if (!passes_xray_outbound_test(outbound)) continue;
    const JsonValue* protocol = json_member_of_kind(outbound, "protocol", JsonValue::Kind::String);
    return protocol ? ascii_upper(protocol->text) + " | XRAY" : "UNSUPPORTED";
  }
  return "UNSUPPORTED";
}

std::optional<HostSnapshot> host_from_json_object(const JsonValue& element, std::size_t index) {
  if (element.kind != JsonValue::Kind::Object) return std::nullopt;
  const auto name_text =
      first_present_key(element, {"name", "displayName", "title", "remarks", "tag"});
  if (!name_text) return std::nullopt;
  const std::string group_text = first_present_key(element, {"group", "category"}).value_or("");
  const std::string kind_text = first_present_key(element, {"kind", "type"}).value_or("");

  NamedCountry named = detect_country_from_name(*name_text);
  if (auto country = first_present_key(element, {"countryCode", "country_code", "country"});
      country && country->size() == 2) {
    named.code = ascii_upper(*country);
  }
  HostSnapshot host;
  host.group = classify_host_group(group_text, kind_text, named.name);
  host.name = host.group == "bs" ? whitelist_host_name(named.name, named.code) : named.name;
  host.kind = equals_ignoring_ascii_case(kind_text, "external") ? "external"
                                                                : classify_host_kind(host.name);
  host.rawConfig = raw_config_of(element);
  host.disabled = !host.rawConfig || !is_usable_raw_config(*host.rawConfig);
  host.online = !host.disabled;
  host.description = description_of_object(element);
  if (!host.description) {
    host.description =
        host.group == "bs" ? "External whitelist host" : host_kind_description(host.kind);
  }
  const JsonValue* id = json_member_of_kind(element, "id", JsonValue::Kind::String);
  host.id = id && !trim_white_space(id->text).empty() ? id->text : host_id_slug(host.name, index);
  host.cityLabel = country_name_en(named.code);
  host.countryCode = std::move(named.code);
  host.protocol = protocol_of_raw(host.rawConfig);
  return host;
}

}  // namespace

std::optional<std::vector<HostSnapshot>> hosts_from_json_body(std::string_view text) {
  const auto value = parse_json(text);
  if (!value) return std::nullopt;
  return hosts_from_json_value(*value);
}

std::optional<std::vector<HostSnapshot>> hosts_from_json_value(const JsonValue& value) {
  const JsonValue* list = json_member_of_kind(value, "hosts", JsonValue::Kind::Array);
  if (!list) list = json_member_of_kind(value, "servers", JsonValue::Kind::Array);
  if (!list && value.kind == JsonValue::Kind::Array) list = &value;
  if (!list) return std::nullopt;
  auto hosts = hosts_from_json_array(list->items);
  if (hosts.empty()) return std::nullopt;
  return hosts;
}

std::vector<HostSnapshot> hosts_from_json_array(const std::vector<JsonValue>& elements) {
  std::vector<HostSnapshot> hosts;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (auto host = host_from_json_object(elements[i], i)) hosts.push_back(std::move(*host));
  }
  return hosts;
}

void collect_json_host_labels(const JsonValue& value, std::vector<HostLabel>& out) {
  if (value.kind == JsonValue::Kind::Array) {
    // The reader's nesting limit bounds this recursion.
    for (const JsonValue& item : value.items) collect_json_host_labels(item, out);
    return;
  }
  if (value.kind != JsonValue::Kind::Object) return;
  const auto text = first_present_key(value, {"remarks", "ps", "name", "tag"});
  if (!text) return;
  NamedCountry named = detect_country_from_name(*text);
  if (is_placeholder_name(named.name)) return;
  std::string group = classify_host_group("", "", named.name);
  out.push_back(
      {std::move(named.name), std::move(named.code), compact_sorted_json(value), std::move(group)});
}

}  // namespace sorvanelle
