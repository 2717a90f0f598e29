// netsh: the "advfirewall" forms the system uses, with the texts Windows prints
// (on standard output, as netsh writes even its errors). Any other form is
// only recorded and succeeds, as Wine's netsh does.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "behaviours.h"
#include "firewall_state.h"
#include "output.h"
#include "text.h"

namespace sorvanelle::fake_tools {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kOk = "Ok.\r\n\r\n";
constexpr std::string_view kNoMatch = "\r\nNo rules match the specified criteria.\r\n\r\n";
constexpr std::string_view kBadSyntax =
    "\r\nThe syntax supplied for this command is not valid. Check help for the correct "
    "syntax.\r\n\r\n";

int bad_syntax() {
  put_out(kBadSyntax);
  return 1;
}

bool word_at(const Invocation& call, std::size_t i, std::string_view word) {
  return i < call.args.size() && same_word(call.args[i], word);
}

enum class Side { inbound, outbound, either };

std::optional<Side> side_of(const std::string& token) {
  static const std::set<std::string> inbound{"blockinbound", "blockinboundalways", "allowinbound"};
  static const std::set<std::string> outbound{"allowoutbound", "blockoutbound"};
  if (inbound.contains(token)) return Side::inbound;
  if (outbound.contains(token)) return Side::outbound;
  if (token == "notconfigured") return Side::either;
  return std::nullopt;
}

// "<inbound>,<outbound>"; the system writes the outbound half first, so either
// order is read, each half known by its own name.
std::optional<std::pair<std::string, std::string>> read_policy(std::string_view value) {
  const auto comma = value.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string first = lowercase(value.substr(0, comma));
  const std::string second = lowercase(value.substr(comma + 1));
  const auto a = side_of(first);
  const auto b = side_of(second);
  if (!a || !b) return std::nullopt;
  if (*a != Side::outbound && *b != Side::inbound) return std::pair{first, second};
  if (*a != Side::inbound && *b != Side::outbound) return std::pair{second, first};
  return std::nullopt;
}

// advfirewall set <profile> firewallpolicy <policy>
int set_policy(const Invocation& call) {
  const std::string profile = lowercase(call.args[2]);
  std::vector<std::string> profiles;
  if (profile == "allprofiles") {
    profiles = {"domain", "private", "public"};
  } else if (profile == "domainprofile" || profile == "privateprofile" ||
             profile == "publicprofile") {
    profiles = {profile.substr(0, profile.size() - std::string_view("profile").size())};
  } else {
    return 0;  // currentprofile and others: which profile is current is not modelled
  }
  if (call.args.size() != 5) return bad_syntax();
  const auto policy = read_policy(call.args[4]);
  if (!policy) return bad_syntax();

  Json state = load_firewall(call.folder);
  for (const std::string& name : profiles) {
    state["profiles"][name] = {{"inbound", policy->first}, {"outbound", policy->second}};
  }
  save_firewall(call.folder, state);
  put_out(kOk);
  return 0;
}

// The "key=value" arguments from index 4 on; nullopt for anything else or a
// key given twice.
std::optional<Json> read_fields(const Invocation& call) {
  Json fields = Json::object();
  for (std::size_t i = 4; i < call.args.size(); ++i) {
    auto pair = split_pair(call.args[i]);
    if (!pair || fields.contains(pair->first)) return std::nullopt;
    fields[pair->first] = pair->second;
  }
  return fields;
}

bool field_is_one_of(const Json& fields, const char* key,
                     std::initializer_list<std::string_view> allowed) {
  if (!fields.contains(key)) return false;
  const std::string value = lowercase(fields[key].get<std::string>());
  for (std::string_view option : allowed) {
    if (value == option) return true;
  }
  return false;
}

// advfirewall firewall add rule name=... dir=... action=... [program=...] [enable=...]
int add_rule(const Invocation& call) {
  auto fields = read_fields(call);
  if (!fields || !fields->contains("name") || (*fields)["name"].get<std::string>().empty() ||
      !field_is_one_of(*fields, "dir", {"in", "out"}) ||
      !field_is_one_of(*fields, "action", {"allow", "block", "bypass"}) ||
      (fields->contains("enable") && !field_is_one_of(*fields, "enable", {"yes", "no"}))) {
    return bad_syntax();
  }
  Json state = load_firewall(call.folder);
  state["rules"].push_back(*fields);
  save_firewall(call.folder, state);
  put_out(kOk);
  return 0;
}

bool rule_matches(const Json& rule, const Json& filter) {
  for (const auto& [key, value] : filter.items()) {
    if (key == "name" && same_word(value.get<std::string>(), "all")) continue;
    if (!rule.is_object() || !rule.contains(key) || rule[key] != value) return false;
  }
  return true;
}

// advfirewall firewall delete rule name=<name|all> [other fields the rules must have]
int delete_rule(const Invocation& call) {
  auto filter = read_fields(call);
  if (!filter || !filter->contains("name")) return bad_syntax();
  Json state = load_firewall(call.folder);
  Json kept = Json::array();
  std::size_t deleted = 0;
  for (const Json& rule : state["rules"]) {
    if (rule_matches(rule, *filter)) {
      ++deleted;
    } else {
      kept.push_back(rule);
    }
  }
  if (deleted == 0) {
    put_out(kNoMatch);
    return 1;
  }
  state["rules"] = std::move(kept);
  save_firewall(call.folder, state);
  put_out("\r\nDeleted " + std::to_string(deleted) + " rule(s).\r\nOk.\r\n\r\n");
  return 0;
}

}  // namespace

int netsh(const Invocation& call) {
  if (!word_at(call, 0, "advfirewall")) return 0;
  if (word_at(call, 1, "set") && word_at(call, 3, "firewallpolicy")) return set_policy(call);
  if (word_at(call, 1, "firewall") && word_at(call, 3, "rule")) {
    if (word_at(call, 2, "add")) return add_rule(call);
    if (word_at(call, 2, "delete")) return delete_rule(call);
  }
  return 0;
}

}  // namespace sorvanelle::fake_tools
