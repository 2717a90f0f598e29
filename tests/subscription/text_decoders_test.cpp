#include "subscription/text_decoders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sorvanelle {
namespace {

// Chosen so that its base64 holds both "+" and "/", which the URL-safe
// alphabet replaces.
const std::string kPlain = "vless://a@h.test:443#Привет ~?~ мир\nhost list";

std::string encode_standard(const std::string& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(alphabet[(n >> shift) & 63]);
  }
  if (i < bytes.size()) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(alphabet[(n >> 18) & 63]);
    out.push_back(alphabet[(n >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string wrapped(std::string text, std::size_t width, const std::string& line_break) {
  for (std::size_t pos = width; pos < text.size(); pos += width + line_break.size()) {
    text.insert(pos, line_break);
  }
  return text;
}

std::string url_safe(std::string text) {
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return text;
}

TEST(DecodeBase64Lenient, ReadsEveryWrappingAndAlphabet) {
  const std::string standard = encode_standard(kPlain);
  ASSERT_NE(standard.find_first_of("+/"), std::string::npos)
      << "the sample must use both alphabets";
  std::string unpadded = standard;
  while (unpadded.back() == '=') unpadded.pop_back();
  const struct {
    const char* name;
    std::string encoded;
  } cases[] = {
      {"standard", standard},
      {"unpadded", unpadded},
      {"url-safe", url_safe(standard)},
      {"76 columns with CRLF", wrapped(standard, 76, "\r\n")},
      {"url-safe wrapped with LF and blanks", " " + wrapped(url_safe(standard), 8, "\n\t\f ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_base64_lenient(c.encoded), kPlain);
  }
}

TEST(DecodeBase64Lenient, StopsAtPaddingAndRejectsOtherBytes) {
  const struct {
    const char* name;
    std::string encoded;
    std::optional<std::string> decoded;
  } cases[] = {
      {"empty", "", ""},
      {"only blanks", " \r\n", ""},
      {"two blocks joined: data ends at the first =", "YWI=Y2Q=", "ab"},
      {"junk after = ignored", "YWJj=:{}", "abc"},
      {"leftover bits dropped", "YWJjZ", "abc"},
      {"colon", "YW:J", std::nullopt},
      {"JSON object", "{\"a\":1}", std::nullopt},
      {"JSON array", "[1]", std::nullopt},
      {"not UTF-8 (0xFF 0xFE)", "//4", std::nullopt},
      {"plain word whose decoding is no UTF-8", "test", std::nullopt},
      {"plain word whose decoding is text", "QUJD", "ABC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_base64_lenient(c.encoded), c.decoded);
  }
}

TEST(HexDigitValue, TakesBothCasesOnly) {
  EXPECT_EQ(hex_digit_value('0'), 0);
  EXPECT_EQ(hex_digit_value('9'), 9);
  EXPECT_EQ(hex_digit_value('a'), 10);
  EXPECT_EQ(hex_digit_value('F'), 15);
  for (const unsigned char c : {'g', 'G', '/', ':', '@', '`', ' ', '\xff'}) {
    EXPECT_EQ(hex_digit_value(c), std::nullopt) << static_cast<int>(c);
  }
}

TEST(PercentDecodeForm, KeepsStrayPercentAndFallsBackOnBadUtf8) {
  const struct {
    const char* text;
    const char* decoded;
  } cases[] = {
      {"%41%zz%4", "A%zz%4"}, {"a+b%2B", "a b+"},           {"%", "%"},
      {"%FF", "%FF"},         {"Germany%201", "Germany 1"}, {"%D0%93%D0%B5%D1%80", "Гер"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(percent_decode_form(c.text), c.decoded);
  }
}

TEST(ParseQueryPairs, LaterPairsWinAndBarePiecesAreSkipped) {
  EXPECT_EQ(parse_query_pairs(std::nullopt), std::nullopt);
  EXPECT_EQ(parse_query_pairs(std::string_view()), LinkQuery{});
  const LinkQuery expected{{"a", "2"}, {"", "x"}};
  EXPECT_EQ(parse_query_pairs(std::string_view("a=1&b&a=2&=x")), expected);
  const LinkQuery decoded{{"server description", "a+b c"}};
  EXPECT_EQ(parse_query_pairs(std::string_view("server+description=a%2Bb+c&&")), decoded);
}

TEST(DecodeDescriptionText, DecodesOnlyReadableBase64) {
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain words", "Fast server in Frankfurt", "Fast server in Frankfurt"},
      {"base64 of UTF-8", encode_standard("Сервер во Франкфурте"), "Сервер во Франкфурте"},
      {"base64 of text with line breaks and tabs", encode_standard("a\tb\r\nc\xc2\x85"),
       "a\tb\r\nc\xc2\x85"},
      {"base64 of a control character", encode_standard("a\x01"), encode_standard("a\x01")},
      {"base64 of a C1 control (U+0090)", encode_standard("a\xc2\x90"),
       encode_standard("a\xc2\x90")},
      {"base64 of bytes outside UTF-8", "//4=", "//4="},
      {"a single plain word that happens to be base64 of readable text", "QUJD", "ABC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_description_text(c.text), c.shown);
  }
}

}  // namespace
}  // namespace sorvanelle
