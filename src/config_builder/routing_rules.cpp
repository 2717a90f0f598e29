#include "config_builder/routing_rules.h"

#include "base/ascii_case.h"
#include "base/json_reader.h"
#include "base/white_space.h"
#include "config_builder/yaml_text.h"

namespace sorvanelle {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string rule_target(const JsonValue& rule) {
  const JsonValue* tag = rule.find("outboundTag");
  const std::string lowered =
      ascii_lower(tag && tag->kind == JsonValue::Kind::String ? tag->text : "proxy");
  if (lowered.find("direct") != std::string::npos) return "DIRECT";
  if (lowered.find("bypass") != std::string::npos) return "DIRECT";
  return "selected";
}

const JsonValue* array_member(const JsonValue& object, std::string_view key) {
  const JsonValue* member = object.find(key);
  return member && member->kind == JsonValue::Kind::Array ? member : nullptr;
}

}  // namespace

void append_rule(std::vector<std::string>& lines, std::string_view type, std::string_view value,
                 std::string_view target) {
  if (!may_stand_in_rule(value)) return;
  std::string line = "  - ";
  line.append(type).append(",").append(value).append(",").append(target).append("\n");
  lines.push_back(std::move(line));
}

void append_domain_rule(std::vector<std::string>& lines, std::string_view item,
                        std::string_view target) {
  struct Prefix {
    std::string_view text;
    std::string_view type;
  };
  static constexpr Prefix kPrefixes[] = {{"regexp:", "DOMAIN-REGEX"},
                                         {"domain:", "DOMAIN-SUFFIX"},
                                         {"full:", "DOMAIN"},
                                         {"geosite:", "GEOSITE"}};
  for (const auto& prefix : kPrefixes) {
    if (starts_with(item, prefix.text)) {
      append_rule(lines, prefix.type, item.substr(prefix.text.size()), target);
      return;
    }
  }
  append_rule(lines, "DOMAIN-SUFFIX", item, target);
}

std::vector<std::string> xray_routing_rule_lines(std::string_view raw_config) {
  std::vector<std::string> lines;
  const std::string_view trimmed = trim_white_space(raw_config);
  if (!starts_with(trimmed, "{")) return lines;
  auto parsed = parse_json(trimmed);
  if (!parsed) return lines;
  const JsonValue* routing = parsed->find("routing");
  if (routing == nullptr) return lines;
  const JsonValue* rules = array_member(*routing, "rules");
  if (rules == nullptr) return lines;

  for (const JsonValue& rule : rules->items) {
    if (rule.kind != JsonValue::Kind::Object) continue;
    const std::string target = rule_target(rule);

    const JsonValue* port = rule.find("port");
    if (port && port->kind == JsonValue::Kind::String) {
      std::string_view rest = port->text;
      for (;;) {
        const auto comma = rest.find(',');
        const std::string_view piece = trim_white_space(rest.substr(0, comma));
        if (!piece.empty()) append_rule(lines, "DST-PORT", piece, target);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
    }
    if (const JsonValue* domains = array_member(rule, "domain")) {
      for (const JsonValue& domain : domains->items) {
        if (domain.kind != JsonValue::Kind::String) continue;
        append_domain_rule(lines, trim_white_space(domain.text), target);
      }
    }
    if (const JsonValue* ips = array_member(rule, "ip")) {
      for (const JsonValue& ip : ips->items) {
        if (ip.kind != JsonValue::Kind::String) continue;
        const std::string_view value = trim_white_space(ip.text);
        if (starts_with(value, "geoip:")) {
          append_rule(lines, "GEOIP", value.substr(6), target);
        } else {
          append_rule(lines, "IP-CIDR", value, target);
        }
      }
    }
  }
  return lines;
}

}  // namespace sorvanelle
