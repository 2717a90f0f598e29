#pragma once
// Reads a YAML document back with libyaml, the C reader whose line-break and
// scalar rules the core's own family of readers shares, so tests can check
// the structure of what the configuration writer produced.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvanelle::test {

struct YamlMember;

struct YamlNode {
  enum class Kind { Scalar, Sequence, Mapping };
  Kind kind = Kind::Scalar;
  std::string scalar;
  bool plain = false;  // a scalar written without quotes
  std::vector<YamlNode> items;
  std::vector<YamlMember> members;

  const YamlNode* find(std::string_view key) const;
  std::vector<std::string> keys() const;
};

struct YamlMember {
  YamlMember(std::string key, YamlNode value) : first(std::move(key)), second(std::move(value)) {}
  std::string first;
  YamlNode second;
};

struct YamlReadResult {
  bool ok = false;
  std::string error;
  YamlNode root;
};

// Exactly one document.
YamlReadResult read_yaml(std::string_view text);

// Whether a plain scalar reads as a string under YAML 1.1 resolution (not a
// null, boolean or number).
bool plain_scalar_is_string(std::string_view text);

}  // namespace sorvanelle::test
