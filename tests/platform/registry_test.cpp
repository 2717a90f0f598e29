#include "platform/registry.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/random.h"
#include "support/test_paths.h"

namespace sorvanelle::platform {
namespace {

namespace fs = std::filesystem;

// These are the Windows error codes ERROR_FILE_NOT_FOUND and ERROR_ACCESS_DENIED.
constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kAccessDenied = 5;
// UTF-8 text with sequences of two, three and four bytes. The literal is split before "e" because
// a hex escape takes in all hex digits that follow, and "e" is one.
const std::string kNonAscii =
    "Gr\xC3\xBC\xC3\x9F"
    "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\x89";

// Gives 16 digits for 8 bytes, high half first: 0xA7 becomes "a7". EXPECT is used since ASSERT
// cannot appear in a function that returns a value.
std::string random_hex() {
  std::array<std::uint8_t, 8> bytes{};
  EXPECT_TRUE(fill_random(bytes));
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text += "0123456789abcdef"[byte >> 4];
    text += "0123456789abcdef"[byte & 0x0F];
  }
  return text;
}

// The Linux stand-in reads SORVANELLE_REGISTRY_FILE when the registry is made;
// pointing it at a scratch file keeps tests out of the user's own stand-in
// registry. The Windows registry does not look at the variable.
std::unique_ptr<Registry> make_registry_in(const fs::path& file) {
  static constexpr const char* kVariable = "SORVANELLE_REGISTRY_FILE";
  // putenv keeps the pointer, so the texts live as long as the process; each
  // is rewritten only while the environment points at the other.
  static std::string pointed;
  static std::string restored;
  const char* previous = std::getenv(kVariable);
  restored = std::string(kVariable) + "=" + (previous ? previous : "");
  // u8string gives UTF-8 on both systems, but in char8_t units, which do not append to a
  // std::string; the iterator pair copies them over as plain chars.
  const std::u8string file_text = file.u8string();
  pointed = std::string(kVariable) + "=" + std::string(file_text.begin(), file_text.end());
  ::putenv(pointed.data());
  // Must stay between the two putenv calls, as the variable is read while the registry is being
  // made.
  auto registry = make_system_registry();
  ::putenv(restored.data());
  return registry;
}

// Every test works in a new key of its own under HKCU\Software. On Windows the
// emptied key stays behind: the interface has no way to delete keys.
class SystemRegistry : public ::testing::Test {
 protected:
  // Runs after each test, also after a failed assertion. The names listed are those the tests
  // write, so a test that adds a new name must add it here too. Deleting a name the test did not
  // write fails, and that result is dropped on purpose.
  void TearDown() override {
    auto key = registry_->open_key(RegistryRoot::CurrentUser, path_, RegistryAccess::ReadWrite);
    if (!key) return;
    for (const char* name : {"Text", "Number", "MixedCase", "Gone"})
      (void)(*key)->delete_value(name);
  }

  // Returns null after recording a failure, so callers assert on the pointer before they use it.
  std::unique_ptr<RegistryKey> create() {
    auto key = registry_->create_key(RegistryRoot::CurrentUser, path_);
    EXPECT_TRUE(key) << key.error().text;
    return key ? std::move(*key) : nullptr;
  }

  test::ScratchDir scratch_;
  // The initializer reads scratch_, so scratch_ must stay declared above it: members are
  // initialized in declaration order.
  std::unique_ptr<Registry> registry_ = make_registry_in(scratch_.path() / "registry.json");
  std::string path_ = "Software\\SorvanelleVPN-Test-" + random_hex();
};

void expect_failure(const RegistryError& error, RegistryFailure kind, std::uint32_t code) {
  EXPECT_EQ(error.kind, kind) << error.text;
  EXPECT_EQ(error.code, code) << error.text;
  EXPECT_FALSE(error.text.empty());
}

TEST_F(SystemRegistry, ValuesRoundTripAndOutliveTheKeyObject) {
  auto key = create();
  ASSERT_TRUE(key);
  // The last text written, kNonAscii, is what the reopened key is expected to hold below; the
  // number loop likewise leaves 0xFFFFFFFF. Changing the order of either list changes those final
  // checks.
  for (const std::string& text : {std::string(), std::string("line one\nline two"), kNonAscii}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(key->write_text("Text", text));
    auto read = key->read_text("Text");
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_EQ(*read, text);
  }
  // The two large numbers have the top bit set, so a path through a signed 32-bit type would show.
  for (const std::uint32_t number : {0u, 1u, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(number);
    ASSERT_TRUE(key->write_dword("Number", number));
    auto read = key->read_dword("Number");
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_EQ(*read, number);
  }
  key.reset();

  // A second registry on the same file must see the values, so they cannot live just in the first
  // object. This registry is a temporary that ends with the statement, so the opened key also has
  // to work without it.
  auto reopened = make_registry_in(scratch_.path() / "registry.json")
                      ->open_key(RegistryRoot::CurrentUser, path_, RegistryAccess::Read);
  ASSERT_TRUE(reopened) << reopened.error().text;
  auto text = (*reopened)->read_text("Text");
  ASSERT_TRUE(text) << text.error().text;
  EXPECT_EQ(*text, kNonAscii);
  auto number = (*reopened)->read_dword("Number");
  ASSERT_TRUE(number) << number.error().text;
  EXPECT_EQ(*number, 0xFFFFFFFFu);
}

TEST_F(SystemRegistry, ValueOfAnotherTypeIsNotConverted) {
  auto key = create();
  ASSERT_TRUE(key);
  // "42" would convert cleanly to a number, so a read that tried to be helpful would succeed here
  // and fail the test. The error text has to name the type that is stored, not the one asked for.
  ASSERT_TRUE(key->write_text("Text", "42"));
  ASSERT_TRUE(key->write_dword("Number", 42));

  auto as_number = key->read_dword("Text");
  ASSERT_FALSE(as_number);
  EXPECT_EQ(as_number.error().kind, RegistryFailure::WrongType);
  EXPECT_NE(as_number.error().text.find("REG_SZ"), std::string::npos) << as_number.error().text;

  auto as_text = key->read_text("Number");
  ASSERT_FALSE(as_text);
  EXPECT_EQ(as_text.error().kind, RegistryFailure::WrongType);
  EXPECT_NE(as_text.error().text.find("REG_DWORD"), std::string::npos) << as_text.error().text;
}

TEST_F(SystemRegistry, MissingValuesAndKeysAreNotFound) {
  // Comes before create(): the path is random, so the key does not exist yet.
  auto before = registry_->open_key(RegistryRoot::CurrentUser, path_, RegistryAccess::Read);
  ASSERT_FALSE(before);
  expect_failure(before.error(), RegistryFailure::NotFound, kFileNotFound);

  auto key = create();
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->write_text("Gone", "soon"));
  // The value is written and then deleted, so the checks below cover a name that once existed.
  // Reading it either way and deleting it again must all give NotFound with code 2.
  ASSERT_TRUE(key->delete_value("Gone"));

  auto text = key->read_text("Gone");
  ASSERT_FALSE(text);
  expect_failure(text.error(), RegistryFailure::NotFound, kFileNotFound);
  auto number = key->read_dword("Gone");
  ASSERT_FALSE(number);
  expect_failure(number.error(), RegistryFailure::NotFound, kFileNotFound);
  auto deleted = key->delete_value("Gone");
  ASSERT_FALSE(deleted);
  expect_failure(deleted.error(), RegistryFailure::NotFound, kFileNotFound);

  auto below =
      registry_->open_key(RegistryRoot::CurrentUser, path_ + "\\Absent", RegistryAccess::Read);
  ASSERT_FALSE(below);
  expect_failure(below.error(), RegistryFailure::NotFound, kFileNotFound);
}

TEST_F(SystemRegistry, CreateKeyMakesMissingParents) {
  // Not even path_ exists at this point, so one call has to make three levels below Software.
  auto deep = registry_->create_key(RegistryRoot::CurrentUser, path_ + "\\One\\Two");
  ASSERT_TRUE(deep) << deep.error().text;
  for (const std::string& path : {path_, path_ + "\\One", path_ + "\\One\\Two"}) {
    SCOPED_TRACE(path);
    auto opened = registry_->open_key(RegistryRoot::CurrentUser, path, RegistryAccess::Read);
    EXPECT_TRUE(opened) << opened.error().text;
  }
}

TEST_F(SystemRegistry, NamesIgnoreCase) {
  auto key = create();
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->write_text("MixedCase", "value"));
  key.reset();

  std::string shouted = path_;
  // Raises the whole path, including the hex digits a to f. The cast to unsigned char is needed
  // because toupper is undefined for negative values.
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto opened = registry_->open_key(RegistryRoot::CurrentUser, shouted, RegistryAccess::Read);
  ASSERT_TRUE(opened) << opened.error().text;
  auto read = (*opened)->read_text("mixedcase");
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(*read, "value");
}

TEST_F(SystemRegistry, KeyOpenedForReadingRefusesChanges) {
  // The key object returned by create() ends with this statement, so the writes below go through
  // the read-only one.
  ASSERT_TRUE(create());
  auto key = registry_->open_key(RegistryRoot::CurrentUser, path_, RegistryAccess::Read);
  ASSERT_TRUE(key) << key.error().text;
  auto text = (*key)->write_text("Text", "x");
  ASSERT_FALSE(text);
  // A refused write has no kind of its own here: it is reported as Other, and code 5 tells it
  // apart.
  expect_failure(text.error(), RegistryFailure::Other, kAccessDenied);
  auto number = (*key)->write_dword("Number", 1);
  ASSERT_FALSE(number);
  expect_failure(number.error(), RegistryFailure::Other, kAccessDenied);
}

}  // namespace
}  // namespace sorvanelle::platform
