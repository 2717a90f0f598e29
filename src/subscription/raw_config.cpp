#include "subscription/raw_config.h"

#include <array>

#include "base/json_lookup.h"
#include "base/json_reader.h"
#include "base/link_component.h"
#include "base/white_space.h"
#include "config_builder/share_link_schemes.h"
#include "subscription/host_kind.h"
#include "subscription/json_text.h"
#include "subscription/text_decoders.h"
#include "subscription/xray_protocols.h"

namespace sorvanelle {
namespace {

bool is_non_empty_string(const JsonValue* value) {
  return value && value->kind == JsonValue::Kind::String && !value->text.empty();
}

const JsonValue* member_or_pointer(const JsonValue& outbound, std::string_view key,
                                   std::string_view pointer) {
  if (const JsonValue* member = outbound.find(key)) return member;
  return json_at_pointer(outbound, pointer);
}

bool passes_vless_test(const JsonValue& outbound) {
  const JsonValue* server = json_at_pointer(outbound, "/settings/vnext/0");
  if (!server) return false;
  const auto port = json_non_negative_integer(server->find("port"));
  return is_non_empty_string(server->find("address")) && port && *port < 65536 &&
         is_non_empty_string(json_at_pointer(*server, "/users/0/id"));
}

bool passes_hysteria2_test(const JsonValue& outbound) {
  const auto port =
      json_non_negative_integer(member_or_pointer(outbound, "server_port", "/settings/port"));
  return is_non_empty_string(member_or_pointer(outbound, "server", "/settings/server")) && port &&
         *port != 0 &&
         is_non_empty_string(member_or_pointer(outbound, "password", "/settings/auth"));
}

}  // namespace

std::optional<std::string> description_of_object(const JsonValue& object) {
  if (const JsonValue* meta = object.find("meta"); meta && meta->kind == JsonValue::Kind::Object) {
    const JsonValue* text = meta->find("serverDescription");
    if (text && text->kind == JsonValue::Kind::String) return decode_description_text(text->text);
  }
  const JsonValue* text = object.find("serverDescription");
  if (!text) text = object.find("server_description");
  if (text && text->kind == JsonValue::Kind::String) return decode_description_text(text->text);
  return std::nullopt;
}

namespace {

std::optional<std::string> description_in_query(std::string_view raw) {
  const std::size_t question = raw.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = raw.substr(question + 1);
  query = query.substr(0, query.find('#'));
  auto found = link_query_value(query, "serverDescription");
  if (!found) found = link_query_value(query, "server_description");
  if (!found) return std::nullopt;
  return decode_description_text(*found);
}

bool smart_group_is_usable(const JsonValue& group) {
  const JsonValue* members = group.find("members");
  if (!members || members->kind != JsonValue::Kind::Array) return false;
  for (const JsonValue& member : members->items) {
    const JsonValue* raw = member.find("rawConfig");
    if (!raw) raw = member.find("raw_config");
    if (raw && raw->kind == JsonValue::Kind::String && is_usable_raw_config(raw->text)) return true;
  }
  return false;
}

// Without a backslash every key is written as it reads, so a text naming
// neither member cannot pass. Each label of a large list is tested, and most
// are label objects that would otherwise be read whole only to fail.
bool may_name_usable_members(std::string_view text) {
  return text.find('\\') != std::string_view::npos ||
         text.find("\"outbounds\"") != std::string_view::npos ||
         text.find("\"sorvanelleSmart\"") != std::string_view::npos;
}

}  // namespace

std::optional<std::string> server_description_of(std::string_view raw, std::string_view kind) {
  const std::string_view trimmed = trim_white_space(raw);
  std::optional<std::string> found;
  if (!trimmed.empty() && trimmed.front() == '{') {
    if (auto value = parse_json(trimmed); value && value->kind == JsonValue::Kind::Object) {
      found = description_of_object(*value);
    }
  } else {
    found = description_in_query(trimmed);
  }
  if (found) return found;
  return host_kind_description(kind);
}

bool is_usable_raw_config(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (starts_with_usable_scheme(trimmed)) return true;
  if (!may_name_usable_members(text)) return false;
  const auto value = parse_json(text);
  if (!value) return false;
  const JsonValue* smart = value->find("sorvanelleSmart");
  if (smart && smart->kind == JsonValue::Kind::Bool && smart->boolean) {
    return smart_group_is_usable(*value);
  }
  const JsonValue* outbounds = value->find("outbounds");
  if (!outbounds || outbounds->kind != JsonValue::Kind::Array) return false;
  for (const JsonValue& outbound : outbounds->items) {
    if (passes_xray_outbound_test(outbound)) return true;
  }
  return false;
}

bool passes_xray_outbound_test(const JsonValue& outbound) {
  auto protocol = first_present_key(outbound, {"protocol"});
  if (!protocol) protocol = first_present_key(outbound, {"type"});
  if (!protocol) return false;
  if (*protocol == "vless") return passes_vless_test(outbound);
  if (*protocol == "hysteria2") return passes_hysteria2_test(outbound);
  return is_known_xray_protocol(*protocol);
}

std::string wrap_xray_outbound(const JsonValue& outbound) {
  JsonValue list;
  list.kind = JsonValue::Kind::Array;
  list.items.push_back(outbound);
  JsonValue wrapper;
  wrapper.kind = JsonValue::Kind::Object;
  wrapper.members.emplace_back("outbounds", std::move(list));
  return compact_sorted_json(wrapper);
}

std::string choose_raw_config(std::string_view label_raw,
                              const std::optional<std::string>& matched) {
  if (is_usable_raw_config(trim_white_space(label_raw))) return std::string(label_raw);
  if (matched) return *matched;
  return std::string(label_raw);
}

}  // namespace sorvanelle
