#pragma once
// The content of the registry stand-in's file (registry_file.h) as plain data,
// and its conversion from and to the file's text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace sorvanelle::platform::posix {

enum class StoredType { Dword, Sz, ExpandSz, MultiSz };

struct StoredValue {
  std::string name;
  StoredType type = StoredType::Sz;
  std::uint32_t number = 0;        // Dword
  std::vector<std::string> texts;  // Sz and ExpandSz: exactly one; MultiSz: each string
};

struct StoredKey {
  std::string path;  // the full path, root first, as first written
  std::vector<StoredValue> values;
};

enum class RegistryOperation { Open, Create, Read, Write, Delete };

struct FailureRule {
  std::string key;  // a full key path, or "*" for every key
  std::vector<RegistryOperation> operations;
  std::uint32_t code = 0;
  std::string text;
};

struct RegistryDocument {
  std::vector<StoredKey> keys;  // in file order
  std::vector<FailureRule> failures;
};

// The error names what is wrong and where, for the corrupt-registry message.
Result<RegistryDocument, std::string> parse_registry_document(std::string_view text);
std::string render_registry_document(const RegistryDocument& document);

// Key paths and value names as Windows compares them: ASCII letters without case.
bool same_registry_name(std::string_view a, std::string_view b);

// The key itself is stored, or a key below it is, or it is a root.
bool key_exists(const RegistryDocument& document, std::string_view path);
StoredKey* find_key(RegistryDocument& document, std::string_view path);
StoredValue* find_value(StoredKey& key, std::string_view name);
// The rule for `path` when it lists `operation`, else the "*" rule when it does.
const FailureRule* find_failure(const RegistryDocument& document, RegistryOperation operation,
                                std::string_view path);

}  // namespace sorvanelle::platform::posix
