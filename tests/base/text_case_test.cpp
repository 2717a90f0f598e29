#include "base/text_case.h"

#include <gtest/gtest.h>

namespace sorvanelle {
namespace {

// The tables come from the Unicode data files at build time; these rows check
// that the generation read each file and each kind of entry.
TEST(TextCase, UpperCaseIsFullAndKeepsBadBytes) {
  const struct {
    const char* text;
    const char* upper;
  } cases[] = {
      {"germany", "GERMANY"},
      {"германия ёж", "ГЕРМАНИЯ ЁЖ"},
      {"straße", "STRASSE"},   // one character to two (SpecialCasing)
      {"\xEF\xAC\x80", "FF"},  // U+FB00 ligature ff
      {"ᾀ", "ἈΙ"},             // a special mapping wins over the simple one
      {"\xff"
       "a\xc3",
       "\xff"
       "A\xc3"},  // not UTF-8: copied through
      {"🇩🇪 de", "🇩🇪 DE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(to_upper_unicode(c.text), c.upper);
  }
}

TEST(TextCase, LowerCaseAndLetterClasses) {
  EXPECT_EQ(to_lower_first(U'Д'), U'д');
  EXPECT_EQ(to_lower_first(U'\u0130'), U'i');  // İ lower-cases to i + U+0307
  EXPECT_EQ(to_lower_first(U'ß'), U'ß');
  EXPECT_EQ(to_lower_first(U'Q'), U'q');
  for (const char32_t c : {U'a', U'Z', U'7', U'ж', U'中', U'²', U'Ⅻ', U'٣', U'\U00020000'}) {
    EXPECT_TRUE(is_alphanumeric(c)) << static_cast<unsigned>(c);
  }
  for (const char32_t c : {U' ', U'-', U'·', U'\u00A0', U'🇩', U'\u0000', U'\U0010FFFF'}) {
    EXPECT_FALSE(is_alphanumeric(c)) << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace sorvanelle
