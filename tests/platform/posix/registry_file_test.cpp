/*
 * Exercises a registry kept in a JSON file and checks that its error codes, case rules and access
 * rights are those callers know from Windows. The tests seed the file or write through a key, then
 * look at the result as raw text, as JSON or through a second registry on the same path. The state
 * lives in the file and not in the objects, so a key opened earlier meets later changes, be it a
 * new value or corrupt content. A "failures" section in the file makes chosen operations fail, and
 * the last two tests cover how the environment decides where the file is.
 */
#include "platform/posix/registry_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/posix/scoped_environment.h"
#include "support/test_paths.h"

namespace sorvanelle::platform {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The short names match the prefixes in the file: opening "Software\\X" under HKCU looks for the
// entry "HKCU\\Software\\X".
constexpr auto HKCU = RegistryRoot::CurrentUser;
constexpr auto HKLM = RegistryRoot::LocalMachine;

class RegistryFile : public ::testing::Test {
 protected:
  // The folder does not exist yet: the first change has to create it.
  fs::path file() const { return scratch_.path() / "stand-in" / "registry.json"; }

  // Overwrites the whole file directly and not through the registry, so it must not run beside a
  // writer. Taking raw text lets a test store what no JSON value could produce, such as an empty
  // file.
  void seed(const std::string& text) {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }
  // A std::string argument still picks the overload above, as an exact match, although a json
  // value could be built from one.
  void seed(const json& content) { seed(content.dump(2)); }

  std::string file_text() const {
    std::ifstream in(file(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Throws when the text is not valid JSON, which the test of invalid UTF-8 relies on.
  json file_json() const { return json::parse(file_text()); }

  // Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
  // returns a key. After a failure the result is null. The message, and with it key.error(), is
  // evaluated only when the check fails.
  std::unique_ptr<RegistryKey> open(RegistryRoot root, std::string_view path,
                                    RegistryAccess access = RegistryAccess::ReadWrite) {
    auto key = registry_->open_key(root, path, access);
    EXPECT_TRUE(key) << path << ": " << key.error().text;
    return key ? std::move(key).value() : nullptr;
  }

  // Has to stay declared before registry_: members are initialised in order of declaration, and
  // registry_ is built from file(), which reads scratch_.
  test::ScratchDir scratch_{"sorvanelle-registry"};
  std::unique_ptr<Registry> registry_ = make_file_registry(file());
};

// The three checks are not fatal, so a wrong kind does not hide a wrong code or text.
void expect_error(const RegistryError& error, RegistryFailure kind, std::uint32_t code,
                  const std::string& text) {
  EXPECT_EQ(error.kind, kind);
  EXPECT_EQ(error.code, code);
  EXPECT_EQ(error.text, text);
}

// Goes with code 2 wherever the registry itself finds a key or value absent; a configured failure
// brings its own text.
const std::string kNotFoundText = "The system cannot find the file specified";

// The error of a call expected to fail; a success shows up as a mismatch.
template <typename T>
RegistryError error_of(const Result<T, RegistryError>& result) {
  // Some rows expect the kind Other as well, so it is the code 0 and the text that make the
  // comparison fail.
  if (result) return {RegistryFailure::Other, 0, "(the call succeeded)"};
  return result.error();
}

TEST_F(RegistryFile, ReadsEveryTypeOfTheFileFormat) {
  // In a json initialiser a list made up only of pairs that start with a string becomes an object,
  // and another list an array. So {"a", "", "b"} is the array of a multi_sz value, while the pairs
  // around it form objects.
  seed(json{{"HKLM\\Software\\Example",
             {{"Count", {{"type", "dword"}, {"value", 4294967295u}}},
              {"Name", {{"type", "sz"}, {"value", "Gr\u00fc\u00dfe \"quoted\""}}},
              {"Home", {{"type", "expand_sz"}, {"value", "%USERPROFILE%\\x"}}},
              {"Names", {{"type", "multi_sz"}, {"value", {"a", "", "b"}}}},
              {"", {{"type", "sz"}, {"value", "default value"}}}}}});
  auto key = open(HKLM, "Software\\Example", RegistryAccess::Read);
  ASSERT_TRUE(key);

  auto count = key->read_dword("Count");
  ASSERT_TRUE(count) << count.error().text;
  EXPECT_EQ(*count, 4294967295u);
  // read_text serves all three text types. The items of a multi_sz value are joined by line feeds,
  // and an empty item is kept: "a", "" and "b" give "a\n\nb". The empty name is the default value
  // of the key.
  const struct {
    const char* name;
    std::string text;
  } rows[] = {
      {"Name", "Gr\u00fc\u00dfe \"quoted\""},
      {"Home", "%USERPROFILE%\\x"},  // never expanded
      {"Names", "a\n\nb"},
      {"", "default value"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto text = key->read_text(row.name);
    ASSERT_TRUE(text) << text.error().text;
    EXPECT_EQ(*text, row.text);
  }
}

TEST_F(RegistryFile, WritesCreateTheFileAndAnotherRegistryReadsThemBack) {
  // No file is an empty registry with its roots, and looking creates nothing.
  expect_error(error_of(registry_->open_key(HKCU, "Software", RegistryAccess::Read)),
               RegistryFailure::NotFound, 2, kNotFoundText);
  EXPECT_TRUE(registry_->open_key(HKCU, "", RegistryAccess::Read));
  // Looks at the folder and not only the file, so it shows that the two attempts to open a key
  // made neither.
  EXPECT_FALSE(fs::exists(file().parent_path()));
  {
    auto key = registry_->create_key(HKCU, "Software\\Sorvanelle\\Nested");
    ASSERT_TRUE(key) << key.error().text;
    ASSERT_TRUE((*key)->write_dword("Port", 20809));
    ASSERT_TRUE((*key)->write_text("Path", "C:\\Program Files\\x.exe"));
    ASSERT_TRUE((*key)->write_text("Path", "replaced"));
  }
  // Compares the whole file: the nested key is one entry under its full path, its parents get
  // none, and the second write to Path replaced the first. The extra parentheses keep the macro
  // from splitting the braces at their commas.
  EXPECT_EQ(file_json(), (json{{"HKCU\\Software\\Sorvanelle\\Nested",
                                {{"Port", {{"type", "dword"}, {"value", 20809}}},
                                 {"Path", {{"type", "sz"}, {"value", "replaced"}}}}}}));

  // Shares only the path with the first registry, so what it reads has come from the file.
  auto again = make_file_registry(file());
  auto key = again->open_key(HKCU, "Software\\Sorvanelle\\Nested", RegistryAccess::Read);
  ASSERT_TRUE(key) << key.error().text;
  EXPECT_EQ((*key)->read_dword("Port").value(), 20809u);
  EXPECT_EQ((*key)->read_text("Path").value(), "replaced");
  // Parents exist without entries of their own, as in the real registry.
  for (const char* parent : {"Software\\Sorvanelle", "Software", ""}) {
    SCOPED_TRACE(parent);
    EXPECT_TRUE(again->open_key(HKCU, parent, RegistryAccess::Read));
  }
}

TEST_F(RegistryFile, KeyPathsAndValueNamesIgnoreAsciiCase) {
  seed(json{{"HKCU\\Software\\Sorvanelle", {{"Mode", {{"type", "sz"}, {"value", "rule"}}}}}});
  // The last spelling names a parent that has no entry of its own, so case is ignored there too
  // and not just for stored keys.
  for (const char* spelling : {"software\\sorvanelle", "SOFTWARE\\SORVANELLE", "SoFtWaRe"}) {
    SCOPED_TRACE(spelling);
    EXPECT_TRUE(registry_->open_key(HKCU, spelling, RegistryAccess::Read));
  }
  auto key = open(HKCU, "SOFTWARE\\sorvanelle");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->read_text("MODE").value(), "rule");

  // One value and one key, spelled as first written.
  ASSERT_TRUE(key->write_text("mode", "global"));
  // Creating a key that exists in another spelling succeeds, adds no second entry and leaves its
  // values in place, as the comparison below shows.
  ASSERT_TRUE(registry_->create_key(HKCU, "software\\SORVANELLE"));
  EXPECT_EQ(
      file_json(),
      (json{{"HKCU\\Software\\Sorvanelle", {{"Mode", {{"type", "sz"}, {"value", "global"}}}}}}));

  ASSERT_TRUE(key->delete_value("MoDe"));
  EXPECT_EQ(key->read_text("Mode").error().kind, RegistryFailure::NotFound);
}

TEST_F(RegistryFile, ParentMatchesEndAtASeparator) {
  // An entry without values is enough for a key to exist. "Software\\Sorv" is the start of its
  // text but ends inside a name, and "Child" would lie below it, so neither is found.
  seed(json{{"HKCU\\Software\\Sorvanelle", json::object()}});
  // Only whole names count: "Soft" is not a parent of "Software".
  for (const char* path : {"Soft", "Software\\Sorv", "Software\\Sorvanelle\\Child"}) {
    SCOPED_TRACE(path);
    auto key = registry_->open_key(HKCU, path, RegistryAccess::Read);
    ASSERT_FALSE(key);
    expect_error(key.error(), RegistryFailure::NotFound, 2, kNotFoundText);
  }
  // Roots are separate trees.
  EXPECT_FALSE(registry_->open_key(HKLM, "Software\\Sorvanelle", RegistryAccess::Read));
}

TEST_F(RegistryFile, MissingValuesWrongTypesAndAccessGiveTheWindowsErrors) {
  seed(json{{"HKCU\\Software\\X",
             {{"Number", {{"type", "dword"}, {"value", 1}}},
              {"Text", {{"type", "sz"}, {"value", "t"}}},
              {"List", {{"type", "multi_sz"}, {"value", {"a"}}}}}}});
  // Three keys on one path that differ only in access: the first serves the rows on missing values
  // and wrong types, the other two those where access is denied.
  auto both = open(HKCU, "Software\\X");
  auto reader = open(HKCU, "Software\\X", RegistryAccess::Read);
  auto writer = open(HKCU, "Software\\X", RegistryAccess::Write);
  ASSERT_TRUE(both && reader && writer);
  // Kept as text and not as parsed JSON, so that even a rewrite in another layout would show after
  // the failing calls.
  const std::string seeded = file_text();

  const auto not_found = RegistryFailure::NotFound;
  const auto wrong_type = RegistryFailure::WrongType;
  const auto other = RegistryFailure::Other;
  const std::string denied = "Access is denied";
  const struct {
    const char* name;
    // Held as a function so that the call runs inside the loop, under the trace of its row, and
    // not while the table is built.
    std::function<RegistryError()> call;
    RegistryFailure kind;
    std::uint32_t code;
    std::string text;
  } rows[] = {
      {"dword missing", [&] { return error_of(both->read_dword("Absent")); }, not_found, 2,
       kNotFoundText},
      {"text missing", [&] { return error_of(both->read_text("Absent")); }, not_found, 2,
       kNotFoundText},
      {"delete missing", [&] { return error_of(both->delete_value("Absent")); }, not_found, 2,
       kNotFoundText},
      {"dword of sz", [&] { return error_of(both->read_dword("Text")); }, wrong_type, 1630,
       "the registry value \"Text\" is REG_SZ, not REG_DWORD"},
      {"dword of multi_sz", [&] { return error_of(both->read_dword("List")); }, wrong_type, 1630,
       "the registry value \"List\" is REG_MULTI_SZ, not REG_DWORD"},
      {"text of dword", [&] { return error_of(both->read_text("Number")); }, wrong_type, 1630,
       "the registry value \"Number\" is REG_DWORD, not text (REG_SZ, REG_EXPAND_SZ or "
       "REG_MULTI_SZ)"},
      // KEY_READ lacks KEY_SET_VALUE and KEY_WRITE lacks KEY_QUERY_VALUE.
      {"write dword, read only", [&] { return error_of(reader->write_dword("Number", 2)); }, other,
       5, denied},
      {"write text, read only", [&] { return error_of(reader->write_text("New", "u")); }, other, 5,
       denied},
      {"delete, read only", [&] { return error_of(reader->delete_value("Text")); }, other, 5,
       denied},
      {"dword, write only", [&] { return error_of(writer->read_dword("Number")); }, other, 5,
       denied},
      {"text, write only", [&] { return error_of(writer->read_text("Text")); }, other, 5, denied},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    expect_error(row.call(), row.kind, row.code, row.text);
  }
  EXPECT_EQ(file_text(), seeded);

  // The kind of write that was refused through reader succeeds here. The reader was opened before
  // it and still sees 2, so a key must not keep a copy of the values from when it was opened.
  ASSERT_TRUE(writer->write_dword("Number", 2));
  EXPECT_EQ(reader->read_dword("Number").value(), 2u);
}

TEST_F(RegistryFile, ToldToFailAnOperationGivesTheConfiguredCodeAndText) {
  // The kind follows from the configured code and not from the operation: 2 gives NotFound, while
  // 5, 1450 and 1018 give Other.
  const struct {
    const char* operation;
    std::uint32_t code;
    const char* text;
    RegistryFailure kind;
    // Each call reduces its result to success or error, so that operations with different result
    // types fit one table. Steps that only lead up to the tested one use value() directly, because
    // the rule of that row does not name them.
    std::function<Result<void, RegistryError>(Registry&, const char* path)> call;
  } rows[] = {
      {"open", 5, "Access is denied", RegistryFailure::Other,
       [](Registry& r, const char* path) -> Result<void, RegistryError> {
         auto key = r.open_key(HKCU, path, RegistryAccess::Read);
         if (!key) return fail(key.error());
         return {};
       }},
      {"create", 1450, "Insufficient system resources", RegistryFailure::Other,
       [](Registry& r, const char* path) -> Result<void, RegistryError> {
         auto key = r.create_key(HKCU, path);
         if (!key) return fail(key.error());
         return {};
       }},
      {"read", 2, "told to be missing", RegistryFailure::NotFound,
       [](Registry& r, const char* path) -> Result<void, RegistryError> {
         auto value = r.open_key(HKCU, path, RegistryAccess::Read).value()->read_text("V");
         if (!value) return fail(value.error());
         return {};
       }},
      {"write", 5, "Access is denied", RegistryFailure::Other,
       [](Registry& r, const char* path) -> Result<void, RegistryError> {
         // V is stored as sz, yet a dword may be written over it: a write does not ask for
         // matching types.
         return r.open_key(HKCU, path, RegistryAccess::Write).value()->write_dword("V", 7);
       }},
      {"delete", 1018,
       "Illegal operation attempted on a registry key that has been marked for "
       "deletion",
       RegistryFailure::Other,
       [](Registry& r, const char* path) -> Result<void, RegistryError> {
         return r.open_key(HKCU, path, RegistryAccess::Write).value()->delete_value("V");
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.operation);
    // The rule spells the key in another case than the key entry, so rules too are matched without
    // regard to case. Seeding again for each row brings back V, which the write and delete rows
    // change under Fine.
    seed(json{{"HKCU\\Software\\Broken", {{"V", {{"type", "sz"}, {"value", "b"}}}}},
              {"HKCU\\Software\\Fine", {{"V", {{"type", "sz"}, {"value", "f"}}}}},
              {"failures",
               {{"hkcu\\SOFTWARE\\broken",
                 {{"operations", {row.operation}}, {"code", row.code}, {"text", row.text}}}}}});
    const std::string seeded = file_text();

    auto broken = row.call(*registry_, "Software\\Broken");
    ASSERT_FALSE(broken);
    expect_error(broken.error(), row.kind, row.code, row.text);
    // A configured failure has to strike before anything is stored, so the file stays as it was.
    EXPECT_EQ(file_text(), seeded);
    // Only the key named fails.
    auto fine = row.call(*registry_, "Software\\Fine");
    EXPECT_TRUE(fine) << fine.error().text;
  }
}

TEST_F(RegistryFile, FailureForEveryKeyYieldsToARuleOfTheKeyForTheSameOperation) {
  seed(json{{"failures",
             {{"*", {{"operations", {"write", "create"}}, {"code", 1450}, {"text", "everywhere"}}},
              {"HKCU\\Software\\Own",
               {{"operations", {"write"}}, {"code", 5}, {"text", "Access is denied"}}},
              {"HKCU\\Software\\DeleteOnly",
               {{"operations", {"delete"}}, {"code", 5}, {"text", "Access is denied"}}}}}});
  // The choice is made per operation. Own has a write rule, so its 5 wins over the 1450 for every
  // key. The rule of DeleteOnly names only delete, so a write there falls back to "*" and gives
  // 1450.
  const struct {
    const char* path;
    std::uint32_t code;
  } rows[] = {{"Software\\Other", 1450}, {"Software\\Own", 5}, {"Software\\DeleteOnly", 1450}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    auto created = registry_->create_key(HKCU, row.path);
    ASSERT_FALSE(created);
    // Only the "*" rule names create, so even Own gives 1450 here and not its 5.
    EXPECT_EQ(created.error().code, 1450u);
    // The key exists once a parent of it is stored, so it can be opened.
    json content = file_json();
    // The content was read back from the file, so the failures section is still in it and the
    // rules hold for the write below. No rule names open, which is why opening the key succeeds.
    content[std::string("HKCU\\") + row.path] = json::object();
    seed(content);
    auto written = open(HKCU, row.path)->write_text("V", "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, row.code);
  }
}

TEST_F(RegistryFile, CorruptFileFailsEveryOperationAndIsLeftAlone) {
  seed(json{{"HKCU\\Software\\X", {{"V", {{"type", "sz"}, {"value", "v"}}}}}});
  // Opened while the file is still valid, so that read, write and delete below meet the corrupt
  // content through a key that already exists.
  auto key = open(HKCU, "Software\\X");
  ASSERT_TRUE(key);

  // A fault anywhere is enough: a bad dword under "HKCU\\X" also fails calls on "Software\\X". A
  // dword has to be a JSON integer from 0 to 4294967295, so 4294967296 is one too many, and 1.0 is
  // refused for its form although its value is whole.
  const struct {
    const char* name;
    // In the raw strings the two backslashes reach the file as they stand, where JSON reads them
    // as one.
    std::string content;
    std::string detail;  // part of the message that names the fault
  } rows[] = {
      {"not JSON", "{\"HKCU\\\\X\": {", "parse error"},
      {"empty", "", "parse error"},
      {"not an object", "[]", "does not hold a JSON object"},
      {"key outside the roots", R"({"Software\\X": {}})", "is not a key path"},
      {"key not an object", R"({"HKCU\\X": 1})", "is not an object"},
      {"value not an object", R"({"HKCU\\X": {"V": "text"}})", "is not an object"},
      {"unknown type", R"({"HKCU\\X": {"V": {"type": "binary", "value": "00"}}})",
       "unknown type \"binary\""},
      {"no value", R"({"HKCU\\X": {"V": {"type": "sz"}}})", "has no value"},
      {"negative dword", R"({"HKCU\\X": {"V": {"type": "dword", "value": -1}}})",
       "0 to 4294967295"},
      {"dword too big", R"({"HKCU\\X": {"V": {"type": "dword", "value": 4294967296}}})",
       "0 to 4294967295"},
      {"fractional dword", R"({"HKCU\\X": {"V": {"type": "dword", "value": 1.0}}})",
       "0 to 4294967295"},
      {"dword as text", R"({"HKCU\\X": {"V": {"type": "dword", "value": "1"}}})",
       "0 to 4294967295"},
      {"sz as number", R"({"HKCU\\X": {"V": {"type": "sz", "value": 1}}})", "is not a string"},
      {"multi_sz item not text", R"({"HKCU\\X": {"V": {"type": "multi_sz", "value": ["a", 1]}}})",
       "is not an array of strings"},
      {"key twice in two spellings", R"({"HKCU\\X": {}, "hkcu\\x": {}})", "given twice"},
      {"value twice in two spellings",
       R"({"HKCU\\X": {"V": {"type": "sz", "value": ""}, "v": {"type": "sz", "value": ""}}})",
       "twice"},
      {"failures not an object", R"({"failures": []})", "\"failures\" is not an object"},
      {"unknown operation",
       R"({"failures": {"*": {"operations": ["query"], "code": 5, "text": ""}}})",
       "unknown operation \"query\""},
      {"failure without code", R"({"failures": {"*": {"operations": ["read"], "text": ""}}})",
       "has no code"},
      {"failure for no key", R"({"failures": {"X": {"operations": [], "code": 5, "text": ""}}})",
       "names no key path"},
  };
  // The message has to start by naming the file. The detail is only searched for behind that, so
  // the wording around it is left open.
  const std::string prefix = "The configuration registry database is corrupt: " + file().string();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    seed(row.content);
    // The elements of a braced list are evaluated in order. If create_key replaced the corrupt
    // file, the calls after it would no longer give 1009.
    const RegistryError errors[] = {
        error_of(registry_->open_key(HKCU, "Software\\X", RegistryAccess::Read)),
        error_of(registry_->create_key(HKCU, "Software\\New")),
        error_of(key->read_text("V")),
        error_of(key->write_text("V", "w")),
        error_of(key->delete_value("V")),
    };
    for (const auto& error : errors) {
      EXPECT_EQ(error.kind, RegistryFailure::Other);
      EXPECT_EQ(error.code, 1009u);
      EXPECT_TRUE(error.text.starts_with(prefix)) << error.text;
      EXPECT_NE(error.text.find(row.detail), std::string::npos) << error.text;
    }
    // Create, write and delete would change a valid file; a corrupt one has to come out of them
    // byte for byte the same.
    EXPECT_EQ(file_text(), row.content);
  }
}

TEST_F(RegistryFile, RewriteKeepsOtherKeysAndFailuresAndLeavesNoTemporaryFile) {
  // Holds two more value types, a key under the other root and a failure rule, none of them
  // touched by the write below. Comparing the whole file then shows that changing one value
  // carries the rest over.
  const json seeded = {
      {"HKCU\\Software\\A", {{"Keep", {{"type", "expand_sz"}, {"value", "%TEMP%"}}}}},
      {"HKLM\\Software\\B", {{"List", {{"type", "multi_sz"}, {"value", {"x", "y"}}}}}},
      {"failures",
       {{"HKLM\\Elsewhere", {{"operations", {"delete"}}, {"code", 5}, {"text", "no"}}}}},
  };
  seed(seeded);
  auto key = open(HKCU, "Software\\A");
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->write_dword("Added", 1));

  json expected = seeded;
  expected["HKCU\\Software\\A"]["Added"] = {{"type", "dword"}, {"value", 1}};
  EXPECT_EQ(file_json(), expected);

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(file().parent_path())) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  // The lock file is expected to stay beside the registry after a write. Another name here would
  // be a leftover of the rewrite.
  EXPECT_EQ(names, (std::vector<std::string>{"registry.json", "registry.json.lock"}));
}

TEST_F(RegistryFile, ConcurrentWritersLoseNoUpdate) {
  // Four threads write ten values each under names of their own, from w0-0 to w3-9. All forty
  // share one file, so a write based on an outdated reading of it would drop what another thread
  // had just added.
  constexpr int kWriters = 4;
  constexpr int kWrites = 10;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    // A registry each, as separate processes would have.
    writers.emplace_back([this, w] {
      auto registry = make_file_registry(file());
      // All four threads ask for the same key, so creating one that exists has to open it and keep
      // the values already there.
      auto key = registry->create_key(HKCU, "Software\\Shared");
      // A failed ASSERT leaves only this lambda, so the other threads go on and the joins below
      // are still reached.
      ASSERT_TRUE(key) << key.error().text;
      for (int i = 0; i < kWrites; ++i) {
        auto written = (*key)->write_dword("w" + std::to_string(w) + "-" + std::to_string(i), i);
        ASSERT_TRUE(written) << written.error().text;
      }
    });
  }
  // Destroying a thread that was not joined ends the program, and the check below needs all writes
  // to be done.
  for (auto& writer : writers) writer.join();

  auto key = open(HKCU, "Software\\Shared", RegistryAccess::Read);
  ASSERT_TRUE(key);
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kWrites; ++i) {
      // Only the presence of each name is checked, as a lost update shows up as a missing value.
      auto value = key->read_dword("w" + std::to_string(w) + "-" + std::to_string(i));
      EXPECT_TRUE(value) << w << "-" << i;
    }
  }
}

TEST_F(RegistryFile, InvalidUtf8IsReplacedAsTheUtf16ConversionOfWindowsWould) {
  // FF cannot occur in UTF-8, so the key is stored with U+FFFD in its place, which is written EF
  // BF BD. The key is opened again below by that name.
  auto key = registry_->create_key(HKCU, "Software\\Bad\xFF");
  ASSERT_TRUE(key) << key.error().text;
  ASSERT_TRUE((*key)->write_text("Name\xFE", "value\xC3"));
  // The parser rejects invalid UTF-8, so this shows that the bytes were replaced before the file
  // was written.
  EXPECT_NO_THROW(file_json());

  auto reopened = open(HKCU, "Software\\Bad\xEF\xBF\xBD");
  ASSERT_TRUE(reopened);
  // A name is converted when it is looked up too: FE becomes EF BF BD, so both spellings find the
  // one stored value.
  for (const char* name : {"Name\xEF\xBF\xBD", "Name\xFE"}) {
    SCOPED_TRACE(name);
    auto text = reopened->read_text(name);
    ASSERT_TRUE(text) << text.error().text;
    EXPECT_EQ(*text, "value\xEF\xBF\xBD");
  }
}

TEST(RegistryFileLocation, FollowsTheEnvironment) {
  const std::optional<std::string> unset;
  // The file's own variable comes first and gives the full path, then XDG_CONFIG_HOME, then
  // .config below HOME. An empty own variable counts as unset, so the third row ends up below
  // /home/u/.config.
  const struct {
    const char* name;
    std::optional<std::string> registry_file, xdg_config_home, home;
    std::string expected;  // a path, or the start of the error text
  } rows[] = {
      {"own variable first", "/srv/registry.json", "/cfg", "/home/u", "/srv/registry.json"},
      {"config folder", unset, "/cfg", "/home/u", "/cfg/sorvanelle-stand-in/registry.json"},
      {"empty own variable", "", unset, "/home/u",
       "/home/u/.config/sorvanelle-stand-in/registry.json"},
      {"no place", unset, unset, unset, "no place for the registry stand-in: neither"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::ScopedEnvironment environment;
    environment.set("SORVANELLE_REGISTRY_FILE", row.registry_file);
    environment.set("XDG_CONFIG_HOME", row.xdg_config_home);
    environment.set("HOME", row.home);
    auto file = default_registry_file();
    if (file) {
      EXPECT_EQ(file->string(), row.expected);
      continue;
    }
    EXPECT_TRUE(file.error().starts_with(row.expected)) << file.error();
    // The system registry then fails plainly instead of writing somewhere else.
    auto key = make_system_registry()->create_key(HKCU, "Software\\X");
    ASSERT_FALSE(key);
    // The reason for having no place reaches the caller unchanged, as the text of the registry
    // error.
    EXPECT_EQ(key.error().text, file.error());
  }
}

TEST(RegistryFileLocation, SystemRegistryUsesTheFileNamed) {
  test::ScratchDir scratch("sorvanelle-registry");
  // The folder "deeper" does not exist yet, so creating the key has to make it along with the
  // file.
  const fs::path file = scratch.path() / "deeper" / "r.json";
  test::ScopedEnvironment environment;
  environment.set("SORVANELLE_REGISTRY_FILE", file.string());
  auto key = make_system_registry()->create_key(HKCU, "Software\\X");
  ASSERT_TRUE(key) << key.error().text;
  ASSERT_TRUE((*key)->write_dword("V", 3));
  // Reads through a registry given the path directly, so the value is known to be in the named
  // file and not in a default place.
  EXPECT_EQ(make_file_registry(file)
                ->open_key(HKCU, "Software\\X", RegistryAccess::Read)
                .value()
                ->read_dword("V")
                .value(),
            3u);
}

}  // namespace
}  // namespace sorvanelle::platform
