/*
 * Checks the decoding of single link components and the splitting of a query into a map, both of
 * which accept malformed input and return a result instead of an error.
 */
#include "base/link_component.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvanelle {
namespace {

// Decoding is all or nothing with regard to UTF-8: "a+%C3" would become "a ", then a lone 0xC3, so
// the input comes back whole, plus sign included. In form mode plus signs must be replaced before
// escapes are decoded, or "a%2Bb" would end up with a space.
TEST(LinkComponent, DecodesPercentEscapesLeniently) {
  struct Case {
    const char* name;
    std::string text;
    LinkDecoding decoding;
    std::string decoded;
  };
  const Case cases[] = {
      {"bad escapes stay literal", "%41%zz%4", LinkDecoding::Form, "A%zz%4"},
      {"percent at the end", "100%", LinkDecoding::Form, "100%"},
      {"percent before an escape", "%%41", LinkDecoding::Form, "%A"},
      {"lower- and upper-case hex", "%e2%82%AC", LinkDecoding::Form, "\xE2\x82\xAC"},
      {"form: plus is a space", "a+b", LinkDecoding::Form, "a b"},
      {"form: an encoded plus stays a plus", "a%2Bb", LinkDecoding::Form, "a+b"},
      {"percent: plus stays", "a+b%20c", LinkDecoding::Percent, "a+b c"},
      {"lone byte that is not UTF-8 keeps the input", "%FF", LinkDecoding::Form, "%FF"},
      {"fallback keeps plus signs too", "a+%C3", LinkDecoding::Form, "a+%C3"},
      {"two-byte character", "caf%C3%A9", LinkDecoding::Percent, "caf\xC3\xA9"},
      {"NUL is valid UTF-8", "a%00b", LinkDecoding::Form, std::string("a\0b", 3)},
      {"raw invalid input comes back", "\xFF+", LinkDecoding::Form, "\xFF+"},
      {"empty", "", LinkDecoding::Form, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_link_component(c.text, c.decoding), c.decoded);
  }
}

// A pair without "=" is dropped, but "=x" is kept under an empty key. Names are compared after
// decoding, so "%41" is stored as "A".
TEST(LinkComponent, ParsesQueryPairs) {
  struct Case {
    const char* name;
    std::string query;
    LinkQuery map;
  };
  const Case cases[] = {
      {"later key wins, pairs without = skipped", "a=1&b&a=2&=x", {{"a", "2"}, {"", "x"}}},
      {"split at the first =", "extra=k=v", {{"extra", "k=v"}}},
      {"empty pairs and values", "&&sid=&", {{"sid", ""}}},
      {"keys and values form-decoded", "a+b=c+d&%41=%2B", {{"a b", "c d"}, {"A", "+"}}},
      {"letter case is significant", "Sni=a&sni=b", {{"Sni", "a"}, {"sni", "b"}}},
      {"empty query", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_link_query(c.query), c.map);
  }
}

}  // namespace
}  // namespace sorvanelle
