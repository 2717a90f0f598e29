// The runtime log's tail: which files count as read, how lines are split and
// how many are kept, also across the reader's chunk boundaries.

#include "runtime/runtime_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/path_text.h"
#include "build_settings.h"
#include "support/command_harness.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

fs::path log_path(const test::CommandHarness& h) {
  return h.app_data_dir() / "logs" / "mihomo-current.log";
}

// The line rule written the plain way, to compare the chunked reader with.
Lines reference_lines(const std::string& text) {
  Lines lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t feed = text.find('\n', start);
    if (feed == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string line = text.substr(start, feed - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = feed + 1;
  }
  return lines;
}

TEST(RuntimeLog, BeforeTheFirstStartAnswersThePathAndCreatesTheFolder) {
  test::CommandHarness h;
  const RuntimeLogSnapshot snapshot = read_runtime_log(h.app, 80);
  EXPECT_EQ(snapshot, (RuntimeLogSnapshot{path_text(log_path(h)), false, {}}));
  EXPECT_TRUE(fs::is_directory(log_path(h).parent_path()));
}

struct TailCase {
  const char* name;
  std::string content;
  std::size_t max_lines;
  std::optional<Lines> lines;  // none: `exists` false
};

TEST(RuntimeLog, SplitsKeepsTheLastLinesAndRejectsWhatIsNotUtf8) {
  std::string eighty_one;
  Lines two_to_81;
  for (int i = 1; i <= 81; ++i) {
    eighty_one += "line " + std::to_string(i) + "\n";
    if (i >= 2) two_to_81.push_back("line " + std::to_string(i));
  }
  const TailCase cases[] = {
      {"empty file", "", 80, Lines{}},
      {"final line feed", "a\nb\n", 80, Lines{"a", "b"}},
      {"final line without a line feed", "a\nb", 80, Lines{"a", "b"}},
      {"CR LF line ends", "first\r\nsecond\r\n", 80, Lines{"first", "second"}},
      {"a CR elsewhere is text", "a\rb\nend\r", 80, Lines{"a\rb", "end\r"}},
      {"empty lines are lines", "a\n\n\nb\n", 80, Lines{"a", "", "", "b"}},
      {"a lone line feed", "\n", 80, Lines{""}},
      {"81 lines keep lines 2 to 81", eighty_one, 80, two_to_81},
      {"fewer lines than asked", "x\ny\n", 1000, Lines{"x", "y"}},
      {"non-ASCII text", "\xD0\xBF\xD1\x80\xD0\xB8\n\xE2\x9C\x93", 80,
       Lines{"\xD0\xBF\xD1\x80\xD0\xB8", "\xE2\x9C\x93"}},
      {"a bad byte in a line that is not kept", "\xFF\n" + eighty_one, 80, std::nullopt},
      {"a bad byte in the last line", "ok\nbad \xC3(\n", 80, std::nullopt},
      {"an overlong form", "\xC0\xAF\n", 80, std::nullopt},
      {"a sequence cut off at the end", "abc\xE2\x82", 80, std::nullopt},
      {"an encoded surrogate", "\xED\xA0\x80\n", 80, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::CommandHarness h;
    test::write_whole_file(log_path(h), c.content);
    const RuntimeLogSnapshot snapshot = read_runtime_log(h.app, c.max_lines);
    EXPECT_EQ(snapshot.path, path_text(log_path(h)));
    EXPECT_EQ(snapshot.exists, c.lines.has_value());
    EXPECT_EQ(snapshot.lines, c.lines.value_or(Lines{}));
  }
}

// The reader works in chunks: line ends, CR LF pairs and multi-byte
// characters that straddle a chunk boundary must come out as in one piece.
TEST(RuntimeLog, LargeLogsReadAsIfWhole) {
  std::string text;
  for (int i = 0; text.size() < 600 * 1024; ++i) {
    // Line lengths vary so that every kind of split lands on some boundary.
    text += "entry " + std::to_string(i) + " " + std::string(i % 97, 'x') + " \xC3\xA9\xE2\x82\xAC";
    text += (i % 3 == 0) ? "\r\n" : "\n";
  }
  text += "unfinished";
  Lines expected = reference_lines(text);
  expected.erase(expected.begin(), expected.end() - 1000);

  test::CommandHarness h;
  test::write_whole_file(log_path(h), text);
  RuntimeLogSnapshot snapshot = read_runtime_log(h.app, 1000);
  EXPECT_TRUE(snapshot.exists);
  EXPECT_EQ(snapshot.lines, expected);

  // One bad byte far from the tail still makes the whole file unreadable.
  text[300 * 1024] = '\xFF';
  test::write_whole_file(log_path(h), text);
  snapshot = read_runtime_log(h.app, 1000);
  EXPECT_FALSE(snapshot.exists);
  EXPECT_TRUE(snapshot.lines.empty());
}

TEST(RuntimeLog, AnUnreadablePathAnswersNoFile) {
  test::CommandHarness h;
  // A folder where the file should be.
  fs::create_directories(log_path(h));
  EXPECT_EQ(read_runtime_log(h.app, 80), (RuntimeLogSnapshot{path_text(log_path(h)), false, {}}));
}

TEST(RuntimeLog, AFolderThatCannotBeMadeIsNotReported) {
  test::CommandHarness h;
  // A file where the logs folder should be.
  test::write_whole_file(h.app_data_dir() / "logs", "not a folder");
  EXPECT_EQ(read_runtime_log(h.app, 80), (RuntimeLogSnapshot{path_text(log_path(h)), false, {}}));
}

TEST(RuntimeLog, WithoutAppDataTheLogLivesInTheTemporaryFolder) {
  test::CommandHarness h;
  h.app.roaming_app_data_dir = []() -> Result<fs::path, std::string> {
    return fail(std::string("no roaming folder"));
  };
  const fs::path path = h.temp.path() / "SorvanelleVPN" / "logs" / "mihomo-current.log";
  test::write_whole_file(path, "from temp\n");
  EXPECT_EQ(read_runtime_log(h.app, 80),
            (RuntimeLogSnapshot{path_text(path), true, {"from temp"}}));
}

TEST(RuntimeLog, ReadsFromAFolderWithANonAsciiName) {
  test::CommandHarness h;
  const fs::path roaming =
      h.roaming.path() / path_from_text("\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0");
  fs::create_directories(roaming);
  h.app.roaming_app_data_dir = [roaming]() -> Result<fs::path, std::string> { return roaming; };
  const fs::path path = roaming / build::kAppIdentifier / "logs" / "mihomo-current.log";
  test::write_whole_file(path, "read\n");
  EXPECT_EQ(read_runtime_log(h.app, 80), (RuntimeLogSnapshot{path_text(path), true, {"read"}}));
}

}  // namespace
}  // namespace sorvanelle
