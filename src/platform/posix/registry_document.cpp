#include "platform/posix/registry_document.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "base/ascii_case.h"

namespace sorvanelle::platform::posix {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kFailures = "failures";
constexpr std::string_view kEveryKey = "*";

struct TypeName {
  StoredType type;
  std::string_view name;
};
constexpr TypeName kTypeNames[] = {
    {StoredType::Dword, "dword"},
    {StoredType::Sz, "sz"},
    {StoredType::ExpandSz, "expand_sz"},
    {StoredType::MultiSz, "multi_sz"},
};

struct OperationName {
  RegistryOperation operation;
  std::string_view name;
};
constexpr OperationName kOperationNames[] = {
    {RegistryOperation::Open, "open"},     {RegistryOperation::Create, "create"},
    {RegistryOperation::Read, "read"},     {RegistryOperation::Write, "write"},
    {RegistryOperation::Delete, "delete"},
};

bool starts_with_name(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && same_registry_name(text.substr(0, prefix.size()), prefix);
}

bool is_root(std::string_view path) {
  return same_registry_name(path, "HKCU") || same_registry_name(path, "HKLM");
}

bool is_key_path(std::string_view path) {
  return is_root(path) || starts_with_name(path, "HKCU\\") || starts_with_name(path, "HKLM\\");
}

// Within the parser a malformed file is an exception, caught at its one entry
// point: every check below would otherwise need its own early return.
struct Malformed {
  std::string what;
};

[[noreturn]] void malformed(std::string what) {
  throw Malformed{std::move(what)};
}

std::string json_quoted(std::string_view text) {
  return Json(std::string(text)).dump();
}

StoredValue parse_value(const std::string& key, const std::string& name, const Json& entry) {
  const std::string where = "value " + json_quoted(name) + " of " + json_quoted(key);
  if (!entry.is_object()) malformed(where + " is not an object");
  if (!entry.contains("type") || !entry["type"].is_string()) malformed(where + " has no type");
  if (!entry.contains("value")) malformed(where + " has no value");
  const std::string type = entry["type"].get<std::string>();
  const Json& data = entry["value"];

  StoredValue value{name, StoredType::Sz, 0, {}};
  bool known = false;
  for (const auto& candidate : kTypeNames) {
    if (candidate.name == type) {
      value.type = candidate.type;
      known = true;
    }
  }
  if (!known) malformed(where + " has the unknown type " + json_quoted(type));
  switch (value.type) {
    case StoredType::Dword:
      if (!data.is_number_unsigned() ||
          data.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
        malformed(where + " is not a number from 0 to 4294967295");
      }
      value.number = static_cast<std::uint32_t>(data.get<std::uint64_t>());
      break;
    case StoredType::Sz:
    case StoredType::ExpandSz:
      if (!data.is_string()) malformed(where + " is not a string");
      value.texts.push_back(data.get<std::string>());
      break;
    case StoredType::MultiSz:
      if (!data.is_array()) malformed(where + " is not an array of strings");
      for (const auto& item : data) {
        if (!item.is_string()) malformed(where + " is not an array of strings");
        value.texts.push_back(item.get<std::string>());
      }
      break;
  }
  return value;
}

StoredKey parse_key(const std::string& path, const Json& entry) {
  if (!is_key_path(path)) malformed(json_quoted(path) + " is not a key path under HKCU or HKLM");
  if (!entry.is_object()) malformed("key " + json_quoted(path) + " is not an object");
  StoredKey key{path, {}};
  for (const auto& [name, value] : entry.items()) {
    if (find_value(key, name) != nullptr) {
      malformed("key " + json_quoted(path) + " names " + json_quoted(name) + " twice");
    }
    key.values.push_back(parse_value(path, name, value));
  }
  return key;
}

FailureRule parse_failure(const std::string& path, const Json& entry) {
  const std::string where = "failure for " + json_quoted(path);
  if (path != kEveryKey && !is_key_path(path)) malformed(where + " names no key path or \"*\"");
  if (!entry.is_object()) malformed(where + " is not an object");
  if (!entry.contains("operations") || !entry["operations"].is_array()) {
    malformed(where + " has no list of operations");
  }
  if (!entry.contains("code") || !entry["code"].is_number_unsigned() ||
      entry["code"].get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    malformed(where + " has no code from 0 to 4294967295");
  }
  if (!entry.contains("text") || !entry["text"].is_string()) malformed(where + " has no text");

  FailureRule rule{path,
                   {},
                   static_cast<std::uint32_t>(entry["code"].get<std::uint64_t>()),
                   entry["text"].get<std::string>()};
  for (const auto& item : entry["operations"]) {
    bool known = false;
    for (const auto& candidate : kOperationNames) {
      if (item.is_string() && candidate.name == item.get<std::string>()) {
        rule.operations.push_back(candidate.operation);
        known = true;
      }
    }
    if (!known) malformed(where + " lists the unknown operation " + item.dump());
  }
  return rule;
}

RegistryDocument parse_document(const Json& root) {
  if (!root.is_object()) malformed("the file does not hold a JSON object");
  RegistryDocument document;
  for (const auto& [path, entry] : root.items()) {
    if (path == kFailures) {
      if (!entry.is_object()) malformed("\"failures\" is not an object");
      for (const auto& [failure_path, failure] : entry.items()) {
        for (const auto& rule : document.failures) {
          if (same_registry_name(rule.key, failure_path)) {
            malformed("failure for " + json_quoted(failure_path) + " is given twice");
          }
        }
        document.failures.push_back(parse_failure(failure_path, failure));
      }
      continue;
    }
    // Two spellings of one key would make the lookup depend on file order.
    if (find_key(document, path) != nullptr)
      malformed("key " + json_quoted(path) + " is given twice");
    document.keys.push_back(parse_key(path, entry));
  }
  return document;
}

Json render_value(const StoredValue& value) {
  Json entry = Json::object();
  for (const auto& candidate : kTypeNames) {
    if (candidate.type == value.type) entry["type"] = std::string(candidate.name);
  }
  switch (value.type) {
    case StoredType::Dword:
      entry["value"] = value.number;
      break;
    case StoredType::Sz:
    case StoredType::ExpandSz:
      entry["value"] = value.texts.empty() ? std::string() : value.texts.front();
      break;
    case StoredType::MultiSz:
      entry["value"] = value.texts;
      break;
  }
  return entry;
}

Json render_failure(const FailureRule& rule) {
  Json operations = Json::array();
  for (const auto operation : rule.operations) {
    for (const auto& candidate : kOperationNames) {
      if (candidate.operation == operation) operations.push_back(std::string(candidate.name));
    }
  }
  Json entry = Json::object();
  entry["operations"] = std::move(operations);
  entry["code"] = rule.code;
  entry["text"] = rule.text;
  return entry;
}

}  // namespace

Result<RegistryDocument, std::string> parse_registry_document(std::string_view text) {
  try {
    return parse_document(Json::parse(text));
  } catch (const Json::exception& error) {
    return fail(std::string(error.what()));
  } catch (const Malformed& error) {
    return fail(error.what);
  }
}

std::string render_registry_document(const RegistryDocument& document) {
  Json root = Json::object();
  for (const auto& key : document.keys) {
    Json values = Json::object();
    for (const auto& value : key.values) values[value.name] = render_value(value);
    root[key.path] = std::move(values);
  }
  if (!document.failures.empty()) {
    Json failures = Json::object();
    for (const auto& rule : document.failures) failures[rule.key] = render_failure(rule);
    root[std::string(kFailures)] = std::move(failures);
  }
  // Replacing rather than throwing: names and texts are made valid UTF-8 before
  // they are stored, so this only guards against a slip.
  return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool same_registry_name(std::string_view a, std::string_view b) {
  return equals_ignoring_ascii_case(a, b);
}

bool key_exists(const RegistryDocument& document, std::string_view path) {
  if (is_root(path)) return true;
  for (const auto& key : document.keys) {
    if (same_registry_name(key.path, path)) return true;
    if (key.path.size() > path.size() && key.path[path.size()] == '\\' &&
        starts_with_name(key.path, path)) {
      return true;
    }
  }
  return false;
}

StoredKey* find_key(RegistryDocument& document, std::string_view path) {
  for (auto& key : document.keys) {
    if (same_registry_name(key.path, path)) return &key;
  }
  return nullptr;
}

StoredValue* find_value(StoredKey& key, std::string_view name) {
  for (auto& value : key.values) {
    if (same_registry_name(value.name, name)) return &value;
  }
  return nullptr;
}

const FailureRule* find_failure(const RegistryDocument& document, RegistryOperation operation,
                                std::string_view path) {
  auto lists = [operation](const FailureRule& rule) {
    for (const auto listed : rule.operations) {
      if (listed == operation) return true;
    }
    return false;
  };
  const FailureRule* every_key = nullptr;
  for (const auto& rule : document.failures) {
    if (!lists(rule)) continue;
    if (rule.key == kEveryKey) {
      every_key = &rule;
    } else if (same_registry_name(rule.key, path)) {
      return &rule;
    }
  }
  return every_key;
}

}  // namespace sorvanelle::platform::posix
