// How values written by other programs, in every text form and in types the
// interface cannot write, are read back.

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/random.h"
#include "platform/registry.h"

namespace sorvanelle::platform {
namespace {

// Eight random bytes become sixteen lowercase hex digits, high half first, so 0xA3 adds "a3". A
// failed fill_random is reported with EXPECT because ASSERT returns without a value and cannot be
// used in a function that returns text.
std::wstring random_hex() {
  std::array<std::uint8_t, 8> bytes{};
  EXPECT_TRUE(fill_random(bytes));
  std::wstring text;
  for (const std::uint8_t byte : bytes) {
    text += L"0123456789abcdef"[byte >> 4];
    text += L"0123456789abcdef"[byte & 0x0F];
  }
  return text;
}

class RegistryValueTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    // This creates the key, so open_key below has something to open. raw_ and key_ are then two
    // handles to the same key: one goes through the Windows API, the other through the interface
    // under test.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &raw_, nullptr),
              ERROR_SUCCESS);
    auto key = make_system_registry()->open_key(RegistryRoot::CurrentUser, narrow_path(),
                                                RegistryAccess::ReadWrite);
    ASSERT_TRUE(key) << key.error().text;
    key_ = std::move(*key);
  }

  void TearDown() override {
    // Both handles are closed before the deletion, because a registry key with open handles is
    // only marked for deletion until the last one closes. GoogleTest runs TearDown even after a
    // fatal failure in SetUp, so raw_ may still be null here.
    key_.reset();
    if (raw_ != nullptr) RegCloseKey(raw_);
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  }

  // Copying unit by unit is correct only while path_ is plain ASCII, which the fixed prefix and
  // the hex digits are.
  std::string narrow_path() const { return std::string(path_.begin(), path_.end()); }

  // The size counts bytes and the data is stored as given, with no terminator added. A failed
  // ASSERT here leaves only this helper; the calling test goes on.
  void set_raw(const wchar_t* name, DWORD type, const void* data, std::size_t size) {
    ASSERT_EQ(RegSetValueExW(raw_, name, 0, type, static_cast<const BYTE*>(data),
                             static_cast<DWORD>(size)),
              ERROR_SUCCESS);
  }

  void set_raw_text(const wchar_t* name, DWORD type, std::wstring_view units) {
    set_raw(name, type, units.data(), units.size() * sizeof(wchar_t));
  }

  std::wstring path_ = L"Software\\SorvanelleVPN-Test-" + random_hex();
  HKEY raw_ = nullptr;
  std::unique_ptr<RegistryKey> key_;
};

TEST_F(RegistryValueTypes, EveryTextFormReadsAsText) {
  using namespace std::string_view_literals;
  const struct {
    const char* name;
    DWORD type;
    // The sv suffix keeps embedded nulls and leaves out the literal's own hidden one: L"plain\0"sv
    // is six units, L"bare"sv is four.
    std::wstring_view stored;  // the exact units, terminators included
    // Several strings come back joined by newlines with none at the end, and a lone surrogate
    // comes back as U+FFFD, the bytes EF BF BD.
    std::string read;
  } rows[] = {
      {"terminated", REG_SZ, L"plain\0"sv, "plain"},
      {"no terminator", REG_SZ, L"bare"sv, "bare"},
      {"doubled terminator", REG_SZ, L"doubled\0\0"sv, "doubled"},
      {"empty", REG_SZ, L"\0"sv, ""},
      {"not expanded", REG_EXPAND_SZ, L"%SystemRoot%\\x\0"sv, "%SystemRoot%\\x"},
      {"several strings", REG_MULTI_SZ, L"one\0two words\0three\0\0"sv, "one\ntwo words\nthree"},
      {"one string", REG_MULTI_SZ, L"alone\0\0"sv, "alone"},
      {"no strings", REG_MULTI_SZ, L"\0"sv, ""},
      {"unpaired surrogate", REG_SZ, L"a\xD800z\0"sv, "a\xEF\xBF\xBDz"},
      {"paired surrogates", REG_SZ, L"\xD83C\xDF89\0"sv, "\xF0\x9F\x8E\x89"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    set_raw_text(L"Value", row.type, row.stored);
    auto read = key_->read_text("Value");
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_EQ(*read, row.read);
  }
}

TEST_F(RegistryValueTypes, OtherTypesAreWrongTypeNamingWhatWasFound) {
  const std::uint64_t quad = 7;
  const unsigned char binary[] = {1, 2, 3, 4};
  set_raw(L"Quad", REG_QWORD, &quad, sizeof quad);
  set_raw(L"Binary", REG_BINARY, binary, sizeof binary);
  // The explicit length keeps the terminator in the view. The stored text looks like a number, yet
  // read_dword must refuse it by its type.
  set_raw_text(L"Expand", REG_EXPAND_SZ, std::wstring_view(L"1\0", 2));
  const struct {
    const char* name;
    // Quad and Binary are refused by both readers. Expand is tried as a number only, since
    // read_text accepts REG_EXPAND_SZ.
    bool as_text;
    const char* found;
  } rows[] = {
      {"Quad", false, "REG_QWORD"},       {"Binary", false, "REG_BINARY"},
      {"Binary", true, "REG_BINARY"},     {"Quad", true, "REG_QWORD"},
      {"Expand", false, "REG_EXPAND_SZ"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + (row.as_text ? " as text" : " as number"));
    const RegistryError error =
        row.as_text ? key_->read_text(row.name).error() : key_->read_dword(row.name).error();
    EXPECT_EQ(error.kind, RegistryFailure::WrongType);
    EXPECT_EQ(error.code, static_cast<std::uint32_t>(ERROR_UNSUPPORTED_TYPE));
    EXPECT_NE(error.text.find(row.found), std::string::npos) << error.text;
  }
}

// The values are written through the interface but read back through the Windows API, so a mistake
// shared by the interface's own write and read cannot hide.
TEST_F(RegistryValueTypes, WritesStoreTerminatedSzAndFourByteDword) {
  ASSERT_TRUE(key_->write_text("Text", "ab"));
  ASSERT_TRUE(key_->write_dword("Number", 0x01020304));

  wchar_t text[8] = {};
  DWORD type = 0;
  DWORD size = sizeof text;
  ASSERT_EQ(RegQueryValueExW(raw_, L"Text", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // Two letters and the terminator are three units, six bytes on Windows.
  EXPECT_EQ(size, 3 * sizeof(wchar_t));
  EXPECT_EQ(std::wstring(text, 3), std::wstring(L"ab\0", 3));

  DWORD number = 0;
  // The query takes the buffer's capacity in size and leaves the stored byte count there, so size
  // must be set again before each call.
  size = sizeof number;
  ASSERT_EQ(
      RegQueryValueExW(raw_, L"Number", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(size, sizeof(DWORD));
  EXPECT_EQ(number, 0x01020304u);
}

}  // namespace
}  // namespace sorvanelle::platform
