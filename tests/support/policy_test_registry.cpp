/*
 * Stores values in a map of keys, each identified by its root and exact path, and hands out
 * handles that look their key up again on every call. The failure switches are read at the moment
 * of the operation and come before any lookup, so a test can flip them while a handle is open.
 * Handles refer to the registry without owning it, so it must outlive them. Nothing is locked, so
 * a registry and its handles belong on one thread at a time.
 */
#include "support/policy_test_registry.h"

#include <memory>

namespace sorvanelle::test {

using platform::RegistryError;
using platform::RegistryFailure;
using platform::RegistryKey;
using platform::RegistryRoot;

namespace {

RegistryError denied() {
  return RegistryError{RegistryFailure::Other, 5, "Access is denied."};
}
RegistryError not_found() {
  return RegistryError{RegistryFailure::NotFound, 2, "The system cannot find the file specified."};
}
RegistryError wrong_type() {
  return RegistryError{RegistryFailure::WrongType, 13, "wrong type"};
}

}  // namespace

// Holds its key by identity, so a key deleted or recreated behind its back is
// seen as the registry has it now.
class PolicyTestKey final : public RegistryKey {
 public:
  PolicyTestKey(PolicyTestRegistry& registry, PolicyTestRegistry::KeyId id)
      : registry_(registry), id_(std::move(id)) {}

  // A value of the other type is an error, never converted: the text "1" does not read as the
  // number 1.
  Result<std::uint32_t, RegistryError> read_dword(std::string_view name) override {
    auto found = find(name);
    if (!found) return fail(not_found());
    if (const auto* number = std::get_if<std::uint32_t>(found)) return *number;
    return fail(wrong_type());
  }
  Result<std::string, RegistryError> read_text(std::string_view name) override {
    auto found = find(name);
    if (!found) return fail(not_found());
    if (const auto* text = std::get_if<std::string>(found)) return *text;
    return fail(wrong_type());
  }
  Result<void, RegistryError> write_dword(std::string_view name, std::uint32_t value) override {
    return write(name, value);
  }
  Result<void, RegistryError> write_text(std::string_view name, std::string_view value) override {
    return write(name, std::string(value));
  }
  Result<void, RegistryError> delete_value(std::string_view name) override {
    // Checked first, so a listed name is denied even when no such value exists.
    if (registry_.fail_delete.count(std::string(name))) return fail(denied());
    auto key = registry_.keys_.find(id_);
    // A missing key and a missing value give the same answer. Deleting the last value leaves the
    // key in place, empty.
    if (key == registry_.keys_.end() || key->second.erase(std::string(name)) == 0) {
      return fail(not_found());
    }
    return {};
  }

 private:
  // Points into the registry's map, so the result is good only until that value is erased; the
  // read methods copy from it at once.
  const PolicyTestRegistry::Value* find(std::string_view name) const {
    auto key = registry_.keys_.find(id_);
    if (key == registry_.keys_.end()) return nullptr;
    auto value = key->second.find(std::string(name));
    return value == key->second.end() ? nullptr : &value->second;
  }
  Result<void, RegistryError> write(std::string_view name, PolicyTestRegistry::Value value) {
    if (registry_.fail_write.count(std::string(name))) return fail(denied());
    // Uses find() because indexing the map would quietly bring a missing key back; a write through
    // such a handle reports "not found" instead.
    auto key = registry_.keys_.find(id_);
    if (key == registry_.keys_.end()) return fail(not_found());
    // Replaces number and text alike, so a write may change the type of a value.
    key->second[std::string(name)] = std::move(value);
    return {};
  }

  PolicyTestRegistry& registry_;
  PolicyTestRegistry::KeyId id_;
};

// The requested access is ignored: a handle opened for reading can also write. To make writes
// fail, use fail_write.
Result<std::unique_ptr<RegistryKey>, RegistryError> PolicyTestRegistry::open_key(
    RegistryRoot root, std::string_view path, platform::RegistryAccess) {
  if (fail_open) return fail(denied());
  KeyId id{root, std::string(path)};
  if (!keys_.count(id)) return fail(not_found());
  return std::unique_ptr<RegistryKey>(std::make_unique<PolicyTestKey>(*this, std::move(id)));
}

Result<std::unique_ptr<RegistryKey>, RegistryError> PolicyTestRegistry::create_key(
    RegistryRoot root, std::string_view path) {
  // Refuses even if the key exists, while open_key() still succeeds for it, having its own switch.
  if (fail_create) return fail(denied());
  KeyId id{root, std::string(path)};
  // Adds an empty key or leaves the existing one with its values.
  keys_[id];
  return std::unique_ptr<RegistryKey>(std::make_unique<PolicyTestKey>(*this, std::move(id)));
}

bool PolicyTestRegistry::has_key(RegistryRoot root, std::string_view path) const {
  return keys_.count(KeyId{root, std::string(path)}) != 0;
}

std::optional<PolicyTestRegistry::Value> PolicyTestRegistry::value(RegistryRoot root,
                                                                   std::string_view path,
                                                                   std::string_view name) const {
  auto key = keys_.find(KeyId{root, std::string(path)});
  if (key == keys_.end()) return std::nullopt;
  auto value = key->second.find(std::string(name));
  if (value == key->second.end()) return std::nullopt;
  return value->second;
}

// Bypasses the failure switches and creates the key if needed, so a test can seed values in any
// order with the switches already on.
void PolicyTestRegistry::set_value(RegistryRoot root, std::string_view path, std::string_view name,
                                   Value value) {
  keys_[KeyId{root, std::string(path)}][std::string(name)] = std::move(value);
}

}  // namespace sorvanelle::test
