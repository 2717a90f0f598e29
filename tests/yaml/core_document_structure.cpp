/*
 * Parses a configuration document with read_yaml and walks the resulting tree, returning a message
 * for the first departure from the expected shape, or an empty string if there is none. The checks
 * run from the outside in: root kind, ordered key list, fixed scalars and dns, the tun block when
 * asked for, then proxies and rules. Later steps dereference nodes that earlier ones proved
 * present, so reordering the checks can turn a message into a null dereference.
 */
#include "yaml/core_document_structure.h"

#include <vector>

#include "yaml/yaml_tree.h"

namespace sorvanelle::test {
namespace {

// Compares the text alone, not the quoting style, so a value passes whether it was written bare or
// quoted. Empty means a match, as in the main check, which passes a message straight on.
std::string expect_scalar(const YamlNode& root, std::string_view key, std::string_view value) {
  const YamlNode* node = root.find(key);
  if (node == nullptr || node->kind != YamlNode::Kind::Scalar || node->scalar != value) {
    return "top-level " + std::string(key) + " is not " + std::string(value);
  }
  return {};
}

std::size_t count_commas(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += c == ',';
  return n;
}

}  // namespace

std::string core_document_structure_error(std::string_view document, bool tun) {
  const YamlReadResult read = read_yaml(document);
  if (!read.ok) return "libyaml: " + read.error;
  const YamlNode& root = read.root;
  if (root.kind != YamlNode::Kind::Mapping) return "the document is not a mapping";

  // Vector comparison is order-sensitive, so the keys must appear in exactly this sequence: 14
  // without tun, 15 with it, where tun sits between dns and proxies.
  std::vector<std::string> expected = {
      "port", "socks-port",          "mixed-port", "allow-lan",         "mode",    "log-level",
      "ipv6", "external-controller", "secret",     "find-process-mode", "sniffer", "dns"};
  if (tun) expected.push_back("tun");
  expected.push_back("proxies");
  expected.push_back("rules");
  if (root.keys() != expected) {
    std::string got;
    for (const auto& k : root.keys()) got += k + " ";
    return "top-level keys are: " + got;
  }
  for (auto [key, value] : {std::pair<const char*, const char*>{"port", "20809"},
                            {"socks-port", "20810"},
                            {"mixed-port", "20811"},
                            {"allow-lan", "false"},
                            {"external-controller", "127.0.0.1:9090"}}) {
    if (auto error = expect_scalar(root, key, value); !error.empty()) return error;
  }
  const YamlNode* dns = root.find("dns");
  // A listen node that is a list or a mapping has an empty scalar, so it fails the comparison
  // without a kind check of its own.
  if (dns == nullptr || dns->find("listen") == nullptr ||
      dns->find("listen")->scalar != "127.0.0.1:20853") {
    return "dns does not listen on 127.0.0.1:20853";
  }
  if (tun) {
    const YamlNode* block = root.find("tun");
    if (block == nullptr || block->kind != YamlNode::Kind::Mapping) return "tun is not a mapping";
    std::vector<std::string> tun_keys = {"enable", "stack", "dns-hijack", "auto-route",
                                         "auto-detect-interface"};
    if (block->keys() != tun_keys) return "tun keys differ";
    // The key list matched above proves that stack exists, so the pointer needs no null test.
    // Quoted text is a string whatever it says, so only plain text goes through resolution: a bare
    // null fails, a quoted one passes.
    const YamlNode* stack = block->find("stack");
    if (stack->kind != YamlNode::Kind::Scalar) return "stack is not a scalar";
    if (stack->plain && !plain_scalar_is_string(stack->scalar))
      return "stack does not read as a string";
  }

  const YamlNode* proxies = root.find("proxies");
  if (proxies == nullptr || proxies->kind != YamlNode::Kind::Sequence ||
      proxies->items.size() != 1) {
    return "proxies is not a list of one";
  }
  const YamlNode& proxy = proxies->items[0];
  if (proxy.kind != YamlNode::Kind::Mapping) return "the proxy is not a mapping";
  const YamlNode* name = proxy.find("name");
  if (name == nullptr || name->scalar != "selected") return "the proxy is not named selected";
  for (const char* key : {"type", "server", "port"}) {
    if (proxy.find(key) == nullptr) return std::string("the proxy has no ") + key;
  }
  const YamlNode* type = proxy.find("type");
  if (type->kind != YamlNode::Kind::Scalar ||
      (type->plain && !plain_scalar_is_string(type->scalar))) {
    return "the proxy type does not read as a string";
  }

  const YamlNode* rules = root.find("rules");
  if (rules == nullptr || rules->kind != YamlNode::Kind::Sequence || rules->items.size() < 2) {
    return "rules is not a list of at least two";
  }
  for (std::size_t i = 0; i < rules->items.size(); ++i) {
    const YamlNode& rule = rules->items[i];
    if (rule.kind != YamlNode::Kind::Scalar || !rule.plain)
      return "rule " + std::to_string(i) + " is not a plain string";
    const bool last = i + 1 == rules->items.size();
    if (last) {
      if (rule.scalar != "MATCH,selected" && rule.scalar != "MATCH,DIRECT")
        return "last rule is " + rule.scalar;
    } else {
      if (rule.scalar.rfind("MATCH,", 0) == 0) return "MATCH before the end";
      // Two commas make three fields: DOMAIN,a.test,DIRECT passes, while a payload of x,DIRECT
      // would give DOMAIN,x,DIRECT,DIRECT with three commas and fail. The closing MATCH rule has
      // just one comma, hence its separate branch.
      if (count_commas(rule.scalar) != 2)
        return "rule " + std::to_string(i) + " is not TYPE,payload,target: " + rule.scalar;
      const std::string target = rule.scalar.substr(rule.scalar.rfind(',') + 1);
      if (target != "DIRECT" && target != "selected") return "rule target " + target;
    }
  }
  if (rules->items[0].scalar != "GEOIP,private,DIRECT")
    return "first rule is " + rules->items[0].scalar;
  return {};
}

}  // namespace sorvanelle::test
