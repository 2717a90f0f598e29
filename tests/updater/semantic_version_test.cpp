#include "updater/semantic_version.h"

#include <gtest/gtest.h>

namespace sorvanelle::updater {
namespace {

TEST(SemanticVersion, ReadsOnlyWellFormedVersions) {
  const struct {
    const char* text;
    bool valid;
  } rows[] = {
      {"1.1.9", true},
      {"0.0.0", true},
      {"10.20.30", true},
      {"1.2.0-rc.1", true},
      {"1.2.0-alpha-beta.7+build.5", true},
      {"1.2.0+20260131", true},
      {"18446744073709551615.0.0", true},
      {"18446744073709551616.0.0", false},  // beyond 64 bits
      {"v1.2.0", false},
      {"1.2", false},
      {"1.2.3.4", false},
      {"01.2.3", false},
      {"1.2.3-01", false},  // numeric pre-release with a leading zero
      {"1.2.3-", false},
      {"1.2.3-rc..1", false},
      {"1.2.3+", false},
      {"1.2.3-rc_1", false},
      {" 1.2.3", false},
      {"1.2.3 ", false},
      {"", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_semantic_version(row.text).has_value(), row.valid);
  }
}

TEST(SemanticVersion, OrdersByPrecedence) {
  // Each row: older, newer. Build metadata never decides.
  const struct {
    const char* older;
    const char* newer;
  } rows[] = {
      {"1.1.9", "1.1.10"},  // numbers, not text
      {"1.1.9", "1.2.0"},
      {"1.9.9", "2.0.0"},
      {"1.2.0-rc.1", "1.2.0"},
      {"1.2.0-alpha", "1.2.0-alpha.1"},
      {"1.2.0-alpha.1", "1.2.0-alpha.beta"},  // numeric before alphanumeric
      {"1.2.0-beta.2", "1.2.0-beta.11"},
      {"1.2.0-beta.11", "1.2.0-rc.1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.older) + " < " + row.newer);
    const auto older = parse_semantic_version(row.older);
    const auto newer = parse_semantic_version(row.newer);
    ASSERT_TRUE(older && newer);
    EXPECT_LT(compare_versions(*older, *newer), 0);
    EXPECT_GT(compare_versions(*newer, *older), 0);
  }
  EXPECT_EQ(
      compare_versions(*parse_semantic_version("1.2.0+a"), *parse_semantic_version("1.2.0+b")), 0);
}

}  // namespace
}  // namespace sorvanelle::updater
