/*
 * Turns YAML text into a tree of YamlNode values that own their data, and decides whether unquoted
 * text would resolve to a string. read_yaml has libyaml load a document, convert copies it
 * recursively from the root, and a second load looks for a further document. Because the strings
 * are copied, the libyaml objects can be freed before the result is returned. Errors travel in the
 * result, not as exceptions.
 */
#include "yaml/yaml_tree.h"

#include <regex>

#include <yaml.h>

namespace sorvanelle::test {

// Null when the key is absent, and also for scalars and sequences, whose member list is empty. The
// pointer refers into this node's own storage, so it lasts only as long as the node stays alive
// and unchanged.
const YamlNode* YamlNode::find(std::string_view key) const {
  for (const auto& member : members) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

// Keeps document order, which the structure check relies on when it compares key lists.
std::vector<std::string> YamlNode::keys() const {
  std::vector<std::string> out;
  for (const auto& member : members) out.push_back(member.first);
  return out;
}

namespace {

// Fills out in place and returns false at the first problem, with error set; out may then hold the
// part converted so far. The root has depth 0 and 64 is the deepest level accepted. The limit also
// ends the recursion when an alias points back to a node that encloses it.
bool convert(yaml_document_t* doc, yaml_node_t* node, YamlNode& out, std::string& error,
             int depth) {
  if (node == nullptr || depth > 64) {
    error = "missing or too deep node";
    return false;
  }
  switch (node->type) {
    case YAML_SCALAR_NODE:
      out.kind = YamlNode::Kind::Scalar;
      out.scalar.assign(reinterpret_cast<const char*>(node->data.scalar.value),
                        node->data.scalar.length);
      out.plain = node->data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
      return true;
    case YAML_SEQUENCE_NODE:
      out.kind = YamlNode::Kind::Sequence;
      for (auto* item = node->data.sequence.items.start; item < node->data.sequence.items.top;
           ++item) {
        YamlNode child;
        if (!convert(doc, yaml_document_get_node(doc, *item), child, error, depth + 1))
          return false;
        out.items.push_back(std::move(child));
      }
      return true;
    case YAML_MAPPING_NODE:
      out.kind = YamlNode::Kind::Mapping;
      for (auto* pair = node->data.mapping.pairs.start; pair < node->data.mapping.pairs.top;
           ++pair) {
        YamlNode key, value;
        if (!convert(doc, yaml_document_get_node(doc, pair->key), key, error, depth + 1))
          return false;
        if (key.kind != YamlNode::Kind::Scalar) {
          error = "non-scalar key";
          return false;
        }
        // libyaml itself accepts repeated keys, so they are rejected here; otherwise find would
        // silently return the first one.
        if (out.find(key.scalar) != nullptr) {
          error = "duplicate key " + key.scalar;
          return false;
        }
        if (!convert(doc, yaml_document_get_node(doc, pair->value), value, error, depth + 1))
          return false;
        out.members.emplace_back(key.scalar, std::move(value));
      }
      return true;
    case YAML_NO_NODE:
      break;
  }
  error = "empty node";
  return false;
}

}  // namespace

YamlReadResult read_yaml(std::string_view text) {
  YamlReadResult result;
  yaml_parser_t parser;
  yaml_parser_initialize(&parser);
  // The parser reads from the caller's buffer without copying it, so text must stay valid until
  // the parser is deleted.
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()),
                               text.size());
  yaml_document_t doc;
  if (!yaml_parser_load(&parser, &doc)) {
    // libyaml counts lines from zero, hence the + 1.
    result.error = std::string(parser.problem ? parser.problem : "parse error") + " at line " +
                   std::to_string(parser.problem_mark.line + 1);
    yaml_parser_delete(&parser);
    return result;
  }
  yaml_node_t* root = yaml_document_get_root_node(&doc);
  if (root == nullptr) {
    result.error = "no document";
  } else {
    result.ok = convert(&doc, root, result.root, result.error, 0);
  }
  yaml_document_delete(&doc);
  if (result.ok) {
    yaml_document_t second;
    // At the end of the stream a load succeeds with an empty document, so the root node, not the
    // return value, tells whether another document follows.
    if (yaml_parser_load(&parser, &second)) {
      if (yaml_document_get_root_node(&second) != nullptr) {
        result.ok = false;
        result.error = "more than one document";
      }
      yaml_document_delete(&second);
    }
  }
  yaml_parser_delete(&parser);
  return result;
}

// The pattern must match the whole text: 443 and 1:20 (a base-60 integer) are numbers, while
// 8080-8880 is a string. Empty plain text resolves to null, so it is ruled out before the pattern
// is tried.
bool plain_scalar_is_string(std::string_view text) {
  // The YAML 1.1 resolution rules for null, bool, int and float.
  static const std::regex kNonString(
      R"(~|null|Null|NULL|y|Y|yes|Yes|YES|n|N|no|No|NO|true|True|TRUE|false|False|FALSE|)"
      R"(on|On|ON|off|Off|OFF|[-+]?0b[0-1_]+|[-+]?0[0-7_]+|[-+]?(0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+|)"
      R"([-+]?[1-9][0-9_]*(:[0-5]?[0-9])+|[-+]?([0-9][0-9_]*)?\.[0-9.]*([eE][-+][0-9]+)?|)"
      R"([-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\.[0-9_]*|[-+]?\.(inf|Inf|INF)|\.(nan|NaN|NAN)|)"
      R"([-+]?[0-9][0-9_]*[eE][-+]?[0-9]+)");
  return !text.empty() && !std::regex_match(std::string(text), kNonString);
}

}  // namespace sorvanelle::test
