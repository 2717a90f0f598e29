/*
 * Runs a decoder, a validity check and the UTF-16 conversions over hand-written byte strings.
 * Malformed input is repaired with U+FFFD and not rejected, and the validity check must agree with
 * the decoder: text is valid exactly when decoding leaves it unchanged.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

namespace sorvanelle {
namespace {

TEST(Utf8, LossyDecodingFollowsTheMaximalSubpartRule) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string decoded;
  };
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  // A cut-off but so far correct prefix counts once: E2 82 gives one replacement. ED may not be
  // followed by A0, so ED, A0 and 80 give three.
  const Case cases[] = {
      {"valid text is unchanged", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"lone continuation byte", "a\x80z", "a" + r + "z"},
      {"truncated three-byte sequence is one replacement", "\xE2\x82z", r + "z"},
      {"truncated four-byte sequence at the end", "\xF0\x9F\x98", r},
      {"overlong two-byte form: two replacements", "\xC0\xAF", r + r},
      {"surrogate encoded in UTF-8", "\xED\xA0\x80", r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"invalid lead bytes", "\xFE\xFF", r + r},
      {"good sequence after a bad prefix", "\xE2\x28\xA1", r + "(" + r},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_utf8_lossy(c.bytes), c.decoded);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.decoded);
  }
}

TEST(Utf8, Utf16RoundTripReplacesUnpairedSurrogates) {
  const std::string text = "Z\xC3\xA9\xF0\x9F\x98\x80";
  EXPECT_EQ(utf8_to_utf16(text), std::u16string(u"Z\u00E9\U0001F600"));
  EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(text)), text);
  // The final 0 only ends the text.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
  EXPECT_EQ(utf16_to_utf8(lone),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

}  // namespace
}  // namespace sorvanelle
