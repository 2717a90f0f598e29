#include "platform/registry.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "platform/win32/system_error_text.h"
#include "platform/win32/wide_text.h"

namespace sorvanelle::platform {
namespace {

RegistryError registry_error(LSTATUS status) {
  const auto code = static_cast<std::uint32_t>(status);
  const RegistryFailure kind =
      status == ERROR_FILE_NOT_FOUND ? RegistryFailure::NotFound : RegistryFailure::Other;
  return RegistryError{kind, code, win32::system_error_text(code)};
}

const char* type_name(DWORD type) {
  switch (type) {
    case REG_NONE:
      return "REG_NONE";
    case REG_SZ:
      return "REG_SZ";
    case REG_EXPAND_SZ:
      return "REG_EXPAND_SZ";
    case REG_BINARY:
      return "REG_BINARY";
    case REG_DWORD:
      return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN:
      return "REG_DWORD_BIG_ENDIAN";
    case REG_LINK:
      return "REG_LINK";
    case REG_MULTI_SZ:
      return "REG_MULTI_SZ";
    case REG_RESOURCE_LIST:
      return "REG_RESOURCE_LIST";
    case REG_FULL_RESOURCE_DESCRIPTOR:
      return "REG_FULL_RESOURCE_DESCRIPTOR";
    case REG_RESOURCE_REQUIREMENTS_LIST:
      return "REG_RESOURCE_REQUIREMENTS_LIST";
    case REG_QWORD:
      return "REG_QWORD";
    default:
      return "an unknown type";
  }
}

RegistryError wrong_type(std::string_view name, DWORD found, const char* wanted) {
  return RegistryError{RegistryFailure::WrongType, ERROR_UNSUPPORTED_TYPE,
                       "the registry value \"" + std::string(name) + "\" is " + type_name(found) +
                           ", not " + wanted};
}

struct RawValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

Result<RawValue, RegistryError> query_value(HKEY key, const std::wstring& name) {
  RawValue value;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size);
  // The value can grow between asking for its size and reading it.
  while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    value.data.resize(size);
    DWORD read = size;
    status = RegQueryValueExW(key, name.c_str(), nullptr, &value.type,
                              value.data.empty() ? nullptr : value.data.data(), &read);
    if (status == ERROR_SUCCESS) {
      value.data.resize(read);
      return value;
    }
    size = read > size ? read : size + 2;
  }
  return fail(registry_error(status));
}

// Whole UTF-16 units of the data, a stray odd byte dropped.
std::u16string units_of(const std::vector<BYTE>& data) {
  std::u16string units(data.size() / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data.data(), units.size() * 2);
  return units;
}

class SystemRegistryKey final : public RegistryKey {
 public:
  explicit SystemRegistryKey(HKEY key) : key_(key) {}
  ~SystemRegistryKey() override { RegCloseKey(key_); }
  SystemRegistryKey(const SystemRegistryKey&) = delete;
  SystemRegistryKey& operator=(const SystemRegistryKey&) = delete;

  Result<std::uint32_t, RegistryError> read_dword(std::string_view name) override {
    auto value = query_value(key_, win32::to_wide(name));
    if (!value) return fail(value.error());
    // Other programs may store a number in the big-endian form; it means the
    // same number.
    if (value->type != REG_DWORD && value->type != REG_DWORD_BIG_ENDIAN) {
      return fail(wrong_type(name, value->type, "REG_DWORD"));
    }
    if (value->data.size() != sizeof(DWORD)) {
      return fail(RegistryError{RegistryFailure::Other, ERROR_INVALID_DATA,
                                std::string("the ") + type_name(value->type) + " value \"" +
                                    std::string(name) + "\" holds " +
                                    std::to_string(value->data.size()) + " bytes"});
    }
    const BYTE* bytes = value->data.data();
    if (value->type == REG_DWORD_BIG_ENDIAN) {
      return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
             (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    }
    DWORD result = 0;
    std::memcpy(&result, bytes, sizeof result);
    return static_cast<std::uint32_t>(result);
  }

  Result<std::string, RegistryError> read_text(std::string_view name) override {
    auto value = query_value(key_, win32::to_wide(name));
    if (!value) return fail(value.error());
    if (value->type != REG_SZ && value->type != REG_EXPAND_SZ && value->type != REG_MULTI_SZ) {
      return fail(wrong_type(name, value->type, "text (REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ)"));
    }
    std::u16string units = units_of(value->data);
    // The stored terminator is optional and sometimes doubled; REG_MULTI_SZ
    // ends with two.
    while (!units.empty() && units.back() == u'\0') units.pop_back();
    if (value->type == REG_MULTI_SZ) {
      for (char16_t& unit : units) {
        if (unit == u'\0') unit = u'\n';
      }
    }
    return utf16_to_utf8(units);
  }

  Result<void, RegistryError> write_dword(std::string_view name, std::uint32_t value) override {
    const DWORD data = value;
    return set_value(name, REG_DWORD, &data, sizeof data);
  }

  Result<void, RegistryError> write_text(std::string_view name, std::string_view value) override {
    const std::wstring text = win32::to_wide(value);
    // The size counts the terminating NUL, which readers of REG_SZ expect.
    return set_value(name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  }

  Result<void, RegistryError> delete_value(std::string_view name) override {
    const LSTATUS status = RegDeleteValueW(key_, win32::to_wide(name).c_str());
    if (status != ERROR_SUCCESS) return fail(registry_error(status));
    return {};
  }

 private:
  Result<void, RegistryError> set_value(std::string_view name, DWORD type, const void* data,
                                        std::size_t size) {
    if (size > MAXDWORD) return fail(registry_error(ERROR_INVALID_PARAMETER));
    const LSTATUS status = RegSetValueExW(key_, win32::to_wide(name).c_str(), 0, type,
                                          static_cast<const BYTE*>(data), static_cast<DWORD>(size));
    if (status != ERROR_SUCCESS) return fail(registry_error(status));
    return {};
  }

  HKEY key_;
};

HKEY root_key(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::CurrentUser:
      return HKEY_CURRENT_USER;
    case RegistryRoot::LocalMachine:
      return HKEY_LOCAL_MACHINE;
  }
  return HKEY_CURRENT_USER;
}

REGSAM access_mask(RegistryAccess access) {
  switch (access) {
    case RegistryAccess::Read:
      return KEY_READ;
    case RegistryAccess::Write:
      return KEY_WRITE;
    case RegistryAccess::ReadWrite:
      return KEY_READ | KEY_WRITE;
  }
  return KEY_READ;
}

class SystemRegistry final : public Registry {
 public:
  Result<std::unique_ptr<RegistryKey>, RegistryError> open_key(RegistryRoot root,
                                                               std::string_view path,
                                                               RegistryAccess access) override {
    HKEY key = nullptr;
    const LSTATUS status =
        RegOpenKeyExW(root_key(root), win32::to_wide(path).c_str(), 0, access_mask(access), &key);
    if (status != ERROR_SUCCESS) return fail(registry_error(status));
    return std::unique_ptr<RegistryKey>(std::make_unique<SystemRegistryKey>(key));
  }

  Result<std::unique_ptr<RegistryKey>, RegistryError> create_key(RegistryRoot root,
                                                                 std::string_view path) override {
    HKEY key = nullptr;
    const LSTATUS status =
        RegCreateKeyExW(root_key(root), win32::to_wide(path).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return fail(registry_error(status));
    return std::unique_ptr<RegistryKey>(std::make_unique<SystemRegistryKey>(key));
  }
};

}  // namespace

std::unique_ptr<Registry> make_system_registry() {
  return std::make_unique<SystemRegistry>();
}

}  // namespace sorvanelle::platform
