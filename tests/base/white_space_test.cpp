/*
 * Runs trim_white_space over a table of texts: Unicode white space goes from both ends, blanks
 * between words stay, and U+200B counts as text. A byte that is not valid UTF-8 ends the trimming
 * on its side, so the blanks behind it survive.
 */
#include "base/white_space.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvanelle {
namespace {

TEST(WhiteSpace, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    const char* name;
    std::string text;
    std::string trimmed;
  };
  const Case cases[] = {
      {"ASCII blanks and controls", " \t\r\n\v\fabc \n", "abc"},
      {"no-break, ideographic and line separators", "\xC2\xA0\xE3\x80\x80x y\xE2\x80\xA8\xC2\x85",
       "x y"},
      {"zero-width space is not white space",
       "\xE2\x80\x8B"
       "a",
       "\xE2\x80\x8B"
       "a"},
      {"only white space", " \xE2\x80\x83 ", ""},
      {"invalid bytes stop trimming", "\xC2 a \xA0", "\xC2 a \xA0"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trim_white_space(c.text), c.trimmed);
  }
}

}  // namespace
}  // namespace sorvanelle
