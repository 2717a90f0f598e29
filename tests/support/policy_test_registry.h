#pragma once
// A registry in memory for the network policy's tests: DWORD and text values
// by key, and switches that make an operation fail as it does without
// administrator rights. Key paths and value names compare exactly.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/registry.h"

namespace sorvanelle::test {

class PolicyTestRegistry final : public platform::Registry {
 public:
  using Value = std::variant<std::uint32_t, std::string>;
  using KeyId = std::pair<platform::RegistryRoot, std::string>;

  Result<std::unique_ptr<platform::RegistryKey>, platform::RegistryError> open_key(
      platform::RegistryRoot root, std::string_view path, platform::RegistryAccess access) override;
  Result<std::unique_ptr<platform::RegistryKey>, platform::RegistryError> create_key(
      platform::RegistryRoot root, std::string_view path) override;

  bool has_key(platform::RegistryRoot root, std::string_view path) const;
  // nullopt when the key or the value is absent.
  std::optional<Value> value(platform::RegistryRoot root, std::string_view path,
                             std::string_view name) const;
  void set_value(platform::RegistryRoot root, std::string_view path, std::string_view name,
                 Value value);

  // Failing operations answer Other with code 5 (access denied).
  bool fail_open = false;
  bool fail_create = false;
  std::set<std::string> fail_write;   // value names whose writes fail
  std::set<std::string> fail_delete;  // value names whose deletions fail

 private:
  friend class PolicyTestKey;
  std::map<KeyId, std::map<std::string, Value>> keys_;
};

}  // namespace sorvanelle::test
