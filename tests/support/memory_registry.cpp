/*
 * Keeps registry keys and values in maps behind one mutex and hands out key handles that work on
 * those same maps. Opening, creating and handle operations first pass through attempt(), which
 * logs them and may answer a seeded failure. A handle operation then checks the access it was
 * opened with, and only after that looks at the stored values. Seeding and inspection go straight
 * to the maps, so they neither show up in the log nor use up a failure. Handles share ownership of
 * the state and stay usable after the registry object is gone.
 */
#include "support/memory_registry.h"

#include <utility>

namespace sorvanelle::test {

using platform::RegistryAccess;
using platform::RegistryError;
using platform::RegistryFailure;
using platform::RegistryKey;
using platform::RegistryRoot;

namespace {

// Windows system error numbers, carried in the errors beside the failure kind.
constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kUnsupportedType = 1630;

// Folds only A to Z and leaves other bytes as they are, so the result does not depend on the
// locale and UTF-8 text stays intact.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Puts both roots in one map by prefixing the path: CurrentUser with "Software\App" gives
// "hkcu\software\app". The root is part of the id, so the same path under the other root is a
// separate key.
std::string key_id(RegistryRoot root, std::string_view path) {
  return (root == RegistryRoot::CurrentUser ? "hkcu\\" : "hklm\\") + lower(path);
}

const char* kind_name(StoredKind kind) {
  switch (kind) {
    case StoredKind::Dword:
      return "REG_DWORD";
    case StoredKind::DwordBigEndian:
      return "REG_DWORD_BIG_ENDIAN";
    case StoredKind::Sz:
      return "REG_SZ";
    case StoredKind::ExpandSz:
      return "REG_EXPAND_SZ";
    case StoredKind::MultiSz:
      return "REG_MULTI_SZ";
    case StoredKind::Binary:
      return "REG_BINARY";
    case StoredKind::Qword:
      return "REG_QWORD";
  }
  return "an unknown type";
}

// Reading a Dword named ProxyEnable as text gives: the registry value "ProxyEnable" is REG_DWORD,
// not text (REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ).
RegistryError wrong_type(std::string_view name, StoredKind found, const char* wanted) {
  return {RegistryFailure::WrongType, kUnsupportedType,
          "the registry value \"" + std::string(name) + "\" is " + kind_name(found) + ", not " +
              wanted};
}

const char* operation_name(RegistryOperation operation) {
  switch (operation) {
    case RegistryOperation::Open:
      return "open";
    case RegistryOperation::Create:
      return "create";
    case RegistryOperation::Read:
      return "read";
    case RegistryOperation::Write:
      return "write";
    case RegistryOperation::Delete:
      return "delete";
  }
  return "?";
}

struct StoredEntry {
  std::string name;  // as first written
  StoredRegistryValue value;
};

// `times` counts down to 0, where the rule stays in the list but no longer matches; a negative
// count is never changed and so never runs out.
struct FailureRule {
  RegistryOperation operation;
  std::string name;  // lowercased; empty: any
  RegistryError error;
  int times;
};

}  // namespace

// The one state behind a registry and its keys. The mutex is not recursive: code that holds it
// must not call a public member of the registry or a key, nor destroy a key, since each of these
// locks it again.
struct MemoryRegistry::Shared {
  mutable std::mutex mutex;
  std::map<std::string, std::map<std::string, StoredEntry>> keys;
  std::vector<FailureRule> rules;
  std::vector<std::string> log;
  int open_keys = 0;

  // Logs the operation and answers the failure it was told to give, if any.
  // The caller holds `mutex`.
  std::optional<RegistryError> attempt(RegistryOperation operation, std::string_view name) {
    // Logged before the rules are looked at, so a refused operation leaves its line too, in the
    // caller's spelling; only the matching ignores case.
    log.push_back(std::string(operation_name(operation)) + " " + std::string(name));
    const std::string lowered = lower(name);
    // The oldest live rule wins. With a one-time rule for writing ProxyServer followed by an
    // endless one for any write, the first ProxyServer write gets the first error and the second
    // write gets the other.
    for (auto& rule : rules) {
      if (rule.operation != operation || rule.times == 0) continue;
      if (!rule.name.empty() && rule.name != lowered) continue;
      if (rule.times > 0) --rule.times;
      return rule.error;
    }
    return std::nullopt;
  }
};

namespace {

using Shared = MemoryRegistry::Shared;

class MemoryKey final : public RegistryKey {
 public:
  MemoryKey(std::shared_ptr<Shared> shared, std::string id, RegistryAccess access)
      : shared_(std::move(shared)), id_(std::move(id)), access_(access) {}
  // Takes the lock itself, so a key must not be destroyed while the same thread holds the mutex.
  ~MemoryKey() override {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    --shared_->open_keys;
  }
  MemoryKey(const MemoryKey&) = delete;
  MemoryKey& operator=(const MemoryKey&) = delete;

  Result<std::uint32_t, RegistryError> read_dword(std::string_view name) override {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    auto value = read(name);
    if (!value) return sorvanelle::fail(std::move(value).error());
    // Both byte orders pass, and the number is returned as seeded, without swapping bytes.
    if (value->kind != StoredKind::Dword && value->kind != StoredKind::DwordBigEndian) {
      return sorvanelle::fail(wrong_type(name, value->kind, "REG_DWORD"));
    }
    return value->number;
  }

  Result<std::string, RegistryError> read_text(std::string_view name) override {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    auto value = read(name);
    if (!value) return sorvanelle::fail(std::move(value).error());
    // The text comes back as stored: variables in an ExpandSz are not expanded, and a MultiSz
    // stays one string.
    if (value->kind != StoredKind::Sz && value->kind != StoredKind::ExpandSz &&
        value->kind != StoredKind::MultiSz) {
      return sorvanelle::fail(
          wrong_type(name, value->kind, "text (REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ)"));
    }
    return value->text;
  }

  // Takes no lock here because write() does; the read methods lock first because read() expects it
  // held.
  Result<void, RegistryError> write_dword(std::string_view name, std::uint32_t number) override {
    return write(name, dword_value(number));
  }

  Result<void, RegistryError> write_text(std::string_view name, std::string_view text) override {
    return write(name, text_value(std::string(text)));
  }

  Result<void, RegistryError> delete_value(std::string_view name) override {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    if (auto failed = shared_->attempt(RegistryOperation::Delete, name)) {
      return sorvanelle::fail(*failed);
    }
    // Comes before the lookup, so a read-only handle gets access denied even for a value that does
    // not exist. Handles opened with Write or ReadWrite may delete.
    if (access_ == RegistryAccess::Read) return sorvanelle::fail(access_denied_error());
    auto& values = shared_->keys[id_];
    if (values.erase(lower(name)) == 0) return sorvanelle::fail(not_found_error());
    return {};
  }

 private:
  // A handle opened for writing only may not query, as with KEY_WRITE.
  Result<StoredRegistryValue, RegistryError> read(std::string_view name) {
    if (auto failed = shared_->attempt(RegistryOperation::Read, name)) {
      return sorvanelle::fail(*failed);
    }
    // A seeded failure has already been answered by now, so it takes precedence over this refusal,
    // which in turn precedes "not found".
    if (access_ == RegistryAccess::Write) return sorvanelle::fail(access_denied_error());
    const auto& values = shared_->keys[id_];
    const auto found = values.find(lower(name));
    if (found == values.end()) return sorvanelle::fail(not_found_error());
    return found->second.value;
  }

  Result<void, RegistryError> write(std::string_view name, StoredRegistryValue value) {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    if (auto failed = shared_->attempt(RegistryOperation::Write, name)) {
      return sorvanelle::fail(*failed);
    }
    if (access_ == RegistryAccess::Read) return sorvanelle::fail(access_denied_error());
    auto& values = shared_->keys[id_];
    // The value is copied, not moved, because the temporary entry is built even if the name
    // exists, and the next line still needs the value then. Writing "proxyenable" over
    // "ProxyEnable" changes the value but keeps the first spelling.
    auto [entry, added] = values.try_emplace(lower(name), StoredEntry{std::string(name), value});
    if (!added) entry->second.value = std::move(value);
    return {};
  }

  std::shared_ptr<Shared> shared_;
  std::string id_;
  RegistryAccess access_;
};

}  // namespace

StoredRegistryValue dword_value(std::uint32_t number) {
  return StoredRegistryValue{StoredKind::Dword, number, {}};
}

StoredRegistryValue text_value(std::string text) {
  return StoredRegistryValue{StoredKind::Sz, 0, std::move(text)};
}

RegistryError access_denied_error() {
  return {RegistryFailure::Other, kAccessDenied, "Access is denied."};
}

RegistryError not_found_error() {
  return {RegistryFailure::NotFound, kFileNotFound, "The system cannot find the file specified."};
}

// Defined here because the header only declares Shared, and creating one needs the complete type.
std::shared_ptr<Shared> MemoryRegistry::make_shared() {
  return std::make_shared<Shared>();
}

Result<std::unique_ptr<RegistryKey>, RegistryError> MemoryRegistry::open_key(
    RegistryRoot root, std::string_view path, RegistryAccess access) {
  std::lock_guard<std::mutex> guard(shared_->mutex);
  if (auto failed = shared_->attempt(RegistryOperation::Open, path)) {
    // Qualified, because inside this class plain `fail` means the member that seeds failures.
    return sorvanelle::fail(*failed);
  }
  std::string id = key_id(root, path);
  if (!shared_->keys.contains(id)) return sorvanelle::fail(not_found_error());
  // Counted only once nothing can refuse the open any more; the key's destructor takes the count
  // back.
  ++shared_->open_keys;
  return std::unique_ptr<RegistryKey>(std::make_unique<MemoryKey>(shared_, std::move(id), access));
}

Result<std::unique_ptr<RegistryKey>, RegistryError> MemoryRegistry::create_key(
    RegistryRoot root, std::string_view path) {
  std::lock_guard<std::mutex> guard(shared_->mutex);
  if (auto failed = shared_->attempt(RegistryOperation::Create, path)) {
    return sorvanelle::fail(*failed);
  }
  std::string id = key_id(root, path);
  // Creates an empty key if there is none and leaves the values of an existing one alone.
  shared_->keys[id];
  ++shared_->open_keys;
  return std::unique_ptr<RegistryKey>(
      std::make_unique<MemoryKey>(shared_, std::move(id), RegistryAccess::ReadWrite));
}

void MemoryRegistry::add_key(std::string_view path) {
  std::lock_guard<std::mutex> guard(shared_->mutex);
  shared_->keys[key_id(RegistryRoot::CurrentUser, path)];
}

// Creates the key when missing and replaces the whole entry, so any kind can be seeded, also over
// a value of another kind.
void MemoryRegistry::set(std::string_view path, std::string_view name, StoredRegistryValue value) {
  std::lock_guard<std::mutex> guard(shared_->mutex);
  auto& values = shared_->keys[key_id(RegistryRoot::CurrentUser, path)];
  values.insert_or_assign(lower(name), StoredEntry{std::string(name), std::move(value)});
}

// An unknown name is ignored, where delete_value() would report "not found".
void MemoryRegistry::remove(std::string_view path, std::string_view name) {
  std::lock_guard<std::mutex> guard(shared_->mutex);
  shared_->keys[key_id(RegistryRoot::CurrentUser, path)].erase(lower(name));
}

std::optional<StoredRegistryValue> MemoryRegistry::get(std::string_view path,
                                                       std::string_view name) const {
  std::lock_guard<std::mutex> guard(shared_->mutex);
  const auto key = shared_->keys.find(key_id(RegistryRoot::CurrentUser, path));
  if (key == shared_->keys.end()) return std::nullopt;
  const auto value = key->second.find(lower(name));
  if (value == key->second.end()) return std::nullopt;
  return value->second.value;
}

RegistryValues MemoryRegistry::values(std::string_view path) const {
  std::lock_guard<std::mutex> guard(shared_->mutex);
  RegistryValues out;
  const auto key = shared_->keys.find(key_id(RegistryRoot::CurrentUser, path));
  if (key == shared_->keys.end()) return out;
  // The map key is the lowercased name, so a test looks up "proxyenable", not "ProxyEnable".
  for (const auto& [name, entry] : key->second) out.emplace(name, entry.value);
  return out;
}

// Adds a rule behind the earlier ones and replaces none. A count of 0 gives a rule that never
// fires.
void MemoryRegistry::fail(RegistryOperation operation, std::string_view name, RegistryError error,
                          int times) {
  std::lock_guard<std::mutex> guard(shared_->mutex);
  shared_->rules.push_back(FailureRule{operation, lower(name), std::move(error), times});
}

std::vector<std::string> MemoryRegistry::log() const {
  std::lock_guard<std::mutex> guard(shared_->mutex);
  return shared_->log;
}

// Counts handles, not distinct keys: the same path opened twice counts 2 until one handle is
// destroyed.
int MemoryRegistry::open_key_count() const {
  std::lock_guard<std::mutex> guard(shared_->mutex);
  return shared_->open_keys;
}

// Goes through set(), so seeding leaves the log empty. An absent field does not clear a value
// already there, and if all fields are absent the key is not created.
void seed_proxy_values(MemoryRegistry& registry, std::string_view key,
                       const SystemProxyBackup& values) {
  if (values.proxy_enable) registry.set(key, "ProxyEnable", dword_value(*values.proxy_enable));
  if (values.proxy_server) registry.set(key, "ProxyServer", text_value(*values.proxy_server));
  if (values.proxy_override) registry.set(key, "ProxyOverride", text_value(*values.proxy_override));
  if (values.auto_config_url) {
    registry.set(key, "AutoConfigURL", text_value(*values.auto_config_url));
  }
  if (values.auto_detect) registry.set(key, "AutoDetect", dword_value(*values.auto_detect));
}

}  // namespace sorvanelle::test
