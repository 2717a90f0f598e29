#pragma once
// Typed access to the Windows registry. The POSIX stand-in keeps the values in
// a JSON file (registry_file.h); tests use the in-memory fake of tests/support.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace sorvanelle::platform {

enum class RegistryRoot { CurrentUser, LocalMachine };

enum class RegistryAccess { Read, Write, ReadWrite };

// What went wrong, so that callers can decide what a missing value means.
enum class RegistryFailure {
  NotFound,   // the key or the value does not exist
  WrongType,  // the value exists with another type than asked for
  Other,      // anything else: access denied, I/O, a stand-in told to fail
};

struct RegistryError {
  RegistryFailure kind = RegistryFailure::Other;
  std::uint32_t code = 0;  // the system's error code (ERROR_FILE_NOT_FOUND = 2, ...)
  std::string text;        // the system's message for it
};

// An open key. Closing happens when it is destroyed.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  virtual Result<std::uint32_t, RegistryError> read_dword(std::string_view name) = 0;
  // REG_SZ, REG_EXPAND_SZ (not expanded) or REG_MULTI_SZ (strings joined by line
  // feeds), trailing NULs dropped; invalid UTF-16 becomes U+FFFD.
  virtual Result<std::string, RegistryError> read_text(std::string_view name) = 0;
  virtual Result<void, RegistryError> write_dword(std::string_view name, std::uint32_t value) = 0;
  virtual Result<void, RegistryError> write_text(std::string_view name, std::string_view value) = 0;
  virtual Result<void, RegistryError> delete_value(std::string_view name) = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // RegOpenKeyExW: fails with NotFound when the key does not exist.
  virtual Result<std::unique_ptr<RegistryKey>, RegistryError> open_key(RegistryRoot root,
                                                                       std::string_view path,
                                                                       RegistryAccess access) = 0;
  // RegCreateKeyExW: opens the key, creating it and missing parents (non-volatile).
  virtual Result<std::unique_ptr<RegistryKey>, RegistryError> create_key(RegistryRoot root,
                                                                         std::string_view path) = 0;
};

// The registry of this machine (the POSIX stand-in: registry_file.h).
std::unique_ptr<Registry> make_system_registry();

}  // namespace sorvanelle::platform
