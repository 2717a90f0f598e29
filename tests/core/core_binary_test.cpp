// Finding and checking the core program over folder trees made by the tests.

#include "core/core_binary.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <type_traits>

#include "base/path_text.h"
#include "build_settings.h"
#include "core/core_manifest.h"
#include "support/command_harness.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;

using test::CommandHarness;
using test::write_whole_file;

// The standard SHA-256 test vector: the digest of "abc". Written in capitals,
// so a manifest that compared letter case would reject every file.
constexpr std::string_view kCoreBytes = "abc";
constexpr std::string_view kCoreDigest =
    "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";

// A manifest of small files whose digests the test knows, shaped like the
// build's: the same three names, in order.
class TestManifest {
 public:
  explicit TestManifest(std::uint64_t mihomo_size = kCoreBytes.size())
      : masked_(mask_core_digest(kCoreDigest)),
        entries_{CoreManifestEntry{"mihomo.exe", mihomo_size, masked_},
                 CoreManifestEntry{"xray.exe", kCoreBytes.size(), masked_},
                 CoreManifestEntry{"sing-box.exe", 0, ""}} {}
  CoreManifest manifest() const { return entries_; }

 private:
  std::string masked_;
  CoreManifestEntry entries_[3];
};

// A file whose metadata reads but which cannot be opened for reading.
class UnreadableFile {
 public:
  // Makes one at `path`, or leaves `reason` saying why this machine cannot.
  explicit UnreadableFile(const fs::path& path) {
#ifdef _WIN32
    // The hash opens without write sharing, so a writer holding the file open
    // makes that open fail, as an updater or a virus scanner would.
    writer_ = std::make_unique<std::ofstream>(path, std::ios::binary);
    if (!*writer_) {
      reason = "cannot create " + path.string();
      return;
    }
    *writer_ << kCoreBytes;
    writer_->flush();
    size_ = kCoreBytes.size();
#else
    // Permission bits don't stop root, but the kernel refuses every reader of
    // this write-only control file, whoever asks.
    const fs::path target = "/proc/sys/vm/drop_caches";
    std::error_code ec;
    if (!fs::is_regular_file(target, ec)) {
      reason = target.string() + " is not there";
      return;
    }
    if (std::ifstream(target).is_open()) {
      reason = target.string() + " can be read here";
      return;
    }
    fs::create_directories(path.parent_path());
    fs::create_symlink(target, path, ec);
    if (ec) reason = "cannot make a link: " + ec.message();
    size_ = fs::file_size(target, ec);
#endif
  }

  std::string reason;  // empty when the file was made
  std::uint64_t size() const {
    return size_;
  }

 private:
  std::unique_ptr<std::ofstream> writer_;
  std::uint64_t size_ = 0;
};

std::string check_text(const Result<CoreBinaryCheck, std::string>& check) {
  if (!check) return "error: " + check.error();
  return *check == CoreBinaryCheck::Accepted ? "accepted" : "rejected";
}

TEST(CoreManifest, ListsTheThreeCoresInOrder) {
  const auto manifest = core_manifest();
  ASSERT_EQ(manifest.size(), 3u);
  EXPECT_EQ(manifest[0].file_name, "mihomo.exe");
  EXPECT_EQ(manifest[1].file_name, "xray.exe");
  EXPECT_EQ(manifest[2].file_name, "sing-box.exe");
  EXPECT_EQ(manifest[0].masked_sha256.size(), 64u);
  EXPECT_EQ(manifest[0].masked_sha256.find_first_of("0123456789abcdefABCDEF"), std::string::npos)
      << "the digest must not be held as plain text";
}

// The test build's manifest describes the stand-in core as built; this holds
// the build step's sizing, hashing and masking to account.
TEST(CoreManifest, TestBuildAcceptsTheStandInCore) {
  const fs::path fixture = test::stand_in_core_path();
  ASSERT_TRUE(fs::is_regular_file(fixture)) << fixture;
  CommandHarness h;
  const fs::path copy = h.resources.path() / "bin" / "mihomo.exe";
  fs::create_directories(copy.parent_path());
  fs::copy_file(fixture, copy);
  EXPECT_EQ(check_text(verify_core_binary(copy)), "accepted");
  EXPECT_EQ(find_core_binary(h.app), copy);

  std::string bytes = test::read_whole_file(copy);
  bytes[bytes.size() / 2] ^= 0x01;
  write_whole_file(copy, bytes);
  EXPECT_EQ(check_text(verify_core_binary(copy)), "rejected");
  EXPECT_EQ(find_core_binary(h.app), std::nullopt);
}

TEST(VerifyCoreBinary, AcceptsOnlyTheManifestsSizeAndDigest) {
  struct Case {
    const char* name;
    const char* file_name;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"the shipped file", "mihomo.exe", "abc", "accepted"},
      {"name in mixed case selects the entry", "MiHoMo.EXE", "abc", "accepted"},
      {"another manifest entry is checked the same way", "xray.exe", "abc", "accepted"},
      {"one byte changed, same size", "mihomo.exe", "abd", "rejected"},
      {"one byte more", "mihomo.exe", "abcd", "rejected"},
      {"empty file", "mihomo.exe", "", "rejected"},
      {"entry that ships no file", "sing-box.exe", "", "rejected"},
      {"name not in the manifest", "core.exe", "abc", "rejected"},
      {"manifest name with a suffix", "mihomo.exe.bak", "abc", "rejected"},
  };
  const TestManifest manifest;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    const fs::path path = dir.path() / c.file_name;
    write_whole_file(path, c.bytes);
    EXPECT_EQ(check_text(verify_core_binary(path, manifest.manifest())), c.expected);
  }
}

TEST(VerifyCoreBinary, NamesTheFileAndCauseWhenItCannotBeInspected) {
  test::ScratchDir dir;
  const fs::path missing = dir.path() / "bin" / "mihomo.exe";
  const auto check = verify_core_binary(missing, TestManifest().manifest());
  ASSERT_FALSE(check);
  const std::string prefix = "cannot inspect mihomo.exe at " + path_text(missing) + ": ";
  EXPECT_EQ(check.error().substr(0, prefix.size()), prefix);
  EXPECT_GT(check.error().size(), prefix.size()) << "the system's cause is missing";
}

TEST(CoreBinaryLabel, FallsBackWhenTheNameIsNotText) {
  fs::path not_text;
  if constexpr (std::is_same_v<fs::path::value_type, wchar_t>) {
    not_text =
        fs::path(L"bin") / std::wstring{L'm', static_cast<wchar_t>(0xD800), L'.', L'e', L'x', L'e'};
  } else {
    not_text = fs::path("bin") / std::string("m\xFF.exe");
  }
  struct Case {
    const char* name;
    fs::path path;
    std::string label;
  };
  const Case cases[] = {
      {"final component", fs::path("resources") / "bin" / "MiHoMo.EXE", "MiHoMo.EXE"},
      {"no final component", fs::path("resources") / "bin" / "", "runtime binary"},
      {"empty path", fs::path(), "runtime binary"},
      {"final component not valid Unicode", not_text, "runtime binary"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(core_binary_label(c.path), c.label);
  }

  test::ScratchDir dir;
  const auto check = verify_core_binary(dir.path() / not_text, TestManifest().manifest());
  ASSERT_FALSE(check);
  EXPECT_EQ(check.error().rfind("cannot inspect runtime binary at ", 0), 0u) << check.error();
}

// The size and the name come before any read, so a file that cannot be read
// shows which checks open it.
TEST(VerifyCoreBinary, ReadsTheFileOnlyWhenNameAndSizeMatch) {
  struct Case {
    const char* name;
    const char* file_name;
    bool size_matches;
    std::string expected_prefix;
  };
  const Case cases[] = {
      {"name and size match", "mihomo.exe", true, "error: cannot hash mihomo.exe at "},
      {"name not in the manifest", "core.exe", true, "rejected"},
      {"size differs", "mihomo.exe", false, "rejected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    const fs::path path = dir.path() / c.file_name;
    UnreadableFile file(path);
    if (!file.reason.empty()) GTEST_SKIP() << "no unreadable file here: " << file.reason;
    const TestManifest manifest(c.size_matches ? file.size() : file.size() + 1);
    const std::string text = check_text(verify_core_binary(path, manifest.manifest()));
    EXPECT_EQ(text.substr(0, c.expected_prefix.size()), c.expected_prefix) << text;
    if (c.expected_prefix != "rejected") {
      const std::string whole = c.expected_prefix + path_text(path) + ": ";
      EXPECT_EQ(text.substr(0, whole.size()), whole);
      EXPECT_GT(text.size(), whole.size()) << "the system's cause is missing";
    }
  }
}

TEST(VerifyCoreBinary, RejectsAFolderOfTheRightNameWithoutOpeningIt) {
  test::ScratchDir dir;
  const fs::path folder = dir.path() / "mihomo.exe";
  fs::create_directories(folder);
  EXPECT_EQ(check_text(verify_core_binary(folder, TestManifest().manifest())), "rejected");
}

struct Resolvers {
  bool resources = true;
  bool executable = true;
  bool working = true;
};

class CoreBinaryCandidatesTest : public ::testing::Test {
 protected:
  // Points the executable at `exe_folder`; the resolvers that `resolvers`
  // turns off fail.
  void configure(const Resolvers& resolvers, const fs::path& exe_folder) {
    using Resolver = std::function<Result<fs::path, std::string>()>;
    auto answering = [](fs::path path) -> Resolver {
      return [path]() -> Result<fs::path, std::string> { return path; };
    };
    const Resolver failing = []() -> Result<fs::path, std::string> {
      return fail(std::string("gone"));
    };
    h.app.resource_dir = resolvers.resources ? answering(h.resources.path()) : failing;
    h.app.executable_path =
        resolvers.executable ? answering(exe_folder / "sorvanelle.exe") : failing;
    h.app.working_dir = resolvers.working ? answering(h.working.path()) : failing;
  }

  std::vector<fs::path> under(const fs::path& folder, std::vector<fs::path> relative) {
    for (auto& path : relative) path = folder / path / "mihomo.exe";
    return relative;
  }

  std::vector<fs::path> working_candidates() {
    auto paths = under(h.working.path(),
                       {fs::path("Windows") / "resources" / "bin", fs::path("resources") / "bin"});
    if (!std::string_view(build::kCoreSourceSubfolder).empty()) {
      paths.push_back(h.working.path() / build::kCoreSourceSubfolder / "resources" / "bin" /
                      "mihomo.exe");
    }
    return paths;
  }

  CommandHarness h;
};

TEST_F(CoreBinaryCandidatesTest, ListsEachFolderOnceInOrder) {
  const fs::path resources = h.resources.path();
  const fs::path own = resources.parent_path() / (resources.filename().string() + "-app");
  const std::vector<fs::path> bins = {"bin", fs::path("resources") / "bin"};

  struct Case {
    const char* name;
    Resolvers resolvers;
    fs::path exe_folder;
    std::vector<std::vector<fs::path>> expected;
  };
  const std::vector<Case> cases = {
      {"executable in the resource folder",
       {},
       resources,
       {under(resources, bins), working_candidates()}},
      {"executable in its own folder",
       {},
       own,
       {under(resources, bins), under(own, bins), working_candidates()}},
      {"working folder unreadable",
       {true, true, false},
       own,
       {under(resources, bins), under(own, bins)}},
      {"no resource folder", {false, true, true}, own, {under(own, bins), working_candidates()}},
      {"no executable path",
       {true, false, true},
       resources,
       {under(resources, bins), working_candidates()}},
      {"nothing resolves", {false, false, false}, resources, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    configure(c.resolvers, c.exe_folder);
    std::vector<fs::path> expected;
    for (const auto& part : c.expected) expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(core_binary_candidates(h.app), expected);
  }
}

TEST_F(CoreBinaryCandidatesTest, KeepsFoldersThatDifferOnlyInLetterCase) {
  const fs::path resources = h.resources.path();
  const fs::path upper = resources.parent_path() / (resources.filename().string() + "-Bin");
  const fs::path lower = resources.parent_path() / (resources.filename().string() + "-bin");
  configure({}, lower);
  h.app.resource_dir = [upper]() -> Result<fs::path, std::string> { return upper; };
  const auto candidates = core_binary_candidates(h.app);
  ASSERT_GE(candidates.size(), 4u);
  EXPECT_EQ(candidates[0], upper / "bin" / "mihomo.exe");
  EXPECT_EQ(candidates[2], lower / "bin" / "mihomo.exe");
}

TEST_F(CoreBinaryCandidatesTest, ExecutableWithoutAFolderAddsNothing) {
  h.app.executable_path = []() -> Result<fs::path, std::string> { return fs::path("app.exe"); };
  const auto candidates = core_binary_candidates(h.app);
  std::vector<fs::path> expected =
      under(h.resources.path(), {"bin", fs::path("resources") / "bin"});
  for (auto& path : working_candidates()) expected.push_back(path);
  EXPECT_EQ(candidates, expected);
}

// Each row places files at candidate positions (0: <resources>/bin, 1:
// <resources>/resources/bin, 2: <working>/Windows/resources/bin, 3:
// <working>/resources/bin) and names the position the lookup must answer.
TEST_F(CoreBinaryCandidatesTest, LookupAnswersTheFirstAcceptedFile) {
  enum class Kind { Good, ChangedByte, WrongName, Folder, Unreadable };
  struct Placed {
    int position;
    Kind kind;
  };
  struct Case {
    const char* name;
    std::vector<Placed> files;
    int expected;  // -1: nothing
  };
  const Case cases[] = {
      {"one good file in the resource folder", {{0, Kind::Good}}, 0},
      {"good files everywhere: the first wins",
       {{0, Kind::Good}, {1, Kind::Good}, {3, Kind::Good}},
       0},
      {"changed byte is passed over", {{0, Kind::ChangedByte}, {3, Kind::Good}}, 3},
      {"folder of that name is passed over", {{0, Kind::Folder}, {1, Kind::Good}}, 1},
      // On Windows the hash fails; on Linux the unreadable file's size already differs.
      {"unreadable file is passed over", {{0, Kind::Unreadable}, {2, Kind::Good}}, 2},
      {"file of another name is not looked at", {{0, Kind::WrongName}}, -1},
      {"only rejected files", {{0, Kind::ChangedByte}, {1, Kind::Folder}}, -1},
      {"no files", {}, -1},
  };
  const TestManifest manifest;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandHarness tree;
    const auto candidates = core_binary_candidates(tree.app);
    ASSERT_GE(candidates.size(), 4u);
    std::vector<std::unique_ptr<UnreadableFile>> unreadable;
    bool skip = false;
    for (const auto& placed : c.files) {
      const fs::path& path = candidates[static_cast<std::size_t>(placed.position)];
      switch (placed.kind) {
        case Kind::Good:
          write_whole_file(path, std::string(kCoreBytes));
          break;
        case Kind::ChangedByte:
          write_whole_file(path, "abC");
          break;
        case Kind::WrongName:
          write_whole_file(path.parent_path() / "core.exe", std::string(kCoreBytes));
          break;
        case Kind::Folder:
          fs::create_directories(path);
          break;
        case Kind::Unreadable:
          fs::create_directories(path.parent_path());
          unreadable.push_back(std::make_unique<UnreadableFile>(path));
          skip = !unreadable.back()->reason.empty();
          break;
      }
    }
    if (skip) continue;  // the unreadable-file test reports the skip
    const auto found = find_core_binary(tree.app, manifest.manifest());
    if (c.expected < 0) {
      EXPECT_EQ(found, std::nullopt);
    } else {
      EXPECT_EQ(found, candidates[static_cast<std::size_t>(c.expected)]);
    }
  }
}

}  // namespace
}  // namespace sorvanelle
