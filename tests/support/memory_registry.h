#pragma once
// A registry in memory for tests: values of every type the system can hold
// (also the ones the interface cannot write), failures on request, and a
// count of open keys so a test can see that every path closes its handle.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "runtime/system_proxy_backup.h"

namespace sorvanelle::test {

enum class StoredKind {
  Dword,
  DwordBigEndian,  // read as its number, as the system layer does
  Sz,
  ExpandSz,
  MultiSz,  // `text` holds the strings joined by line feeds
  Binary,
  Qword,
};

struct StoredRegistryValue {
  StoredKind kind = StoredKind::Sz;
  std::uint32_t number = 0;  // Dword and DwordBigEndian
  std::string text;          // Sz, ExpandSz, MultiSz

  bool operator==(const StoredRegistryValue&) const = default;
};

StoredRegistryValue dword_value(std::uint32_t number);
StoredRegistryValue text_value(std::string text);

enum class RegistryOperation { Open, Create, Read, Write, Delete };

// Value names compare without ASCII case, as Windows compares them.
using RegistryValues = std::map<std::string, StoredRegistryValue>;

class MemoryRegistry final : public platform::Registry {
 public:
  Result<std::unique_ptr<platform::RegistryKey>, platform::RegistryError> open_key(
      platform::RegistryRoot root, std::string_view path, platform::RegistryAccess access) override;
  Result<std::unique_ptr<platform::RegistryKey>, platform::RegistryError> create_key(
      platform::RegistryRoot root, std::string_view path) override;

  // Seeding and inspection, below HKEY_CURRENT_USER.
  void add_key(std::string_view path);
  void set(std::string_view path, std::string_view name, StoredRegistryValue value);
  void remove(std::string_view path, std::string_view name);
  std::optional<StoredRegistryValue> get(std::string_view path, std::string_view name) const;
  // Every value of the key, keyed by lowercased name; empty when it is missing.
  RegistryValues values(std::string_view path) const;

  // Makes `operation` on the value `name` (any value when empty; the key's
  // path for Open and Create) fail with `error`, `times` times (every time
  // when negative).
  void fail(RegistryOperation operation, std::string_view name, platform::RegistryError error,
            int times = -1);

  // "read ProxyEnable", "write ProxyServer", "delete AutoConfigURL", "open ...":
  // every operation tried, failed ones included, in order.
  std::vector<std::string> log() const;
  int open_key_count() const;

  // Used by the keys this registry hands out.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_ = make_shared();
  static std::shared_ptr<Shared> make_shared();
};

// The errors the system layer gives, for seeding failures.
platform::RegistryError access_denied_error();
platform::RegistryError not_found_error();

// Writes the present fields of `values` under `key` with their registry
// types (numbers as REG_DWORD, texts as REG_SZ); absent ones are not written.
void seed_proxy_values(MemoryRegistry& registry, std::string_view key,
                       const SystemProxyBackup& values);

}  // namespace sorvanelle::test
