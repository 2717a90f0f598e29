/*
 * Checks how conversion between wide text and UTF-8 treats malformed input. from_wide_exact must
 * give no value when a surrogate lacks its partner, while from_wide and to_wide must put U+FFFD in
 * place of the bad unit or byte and keep the text around it.
 */
#include "platform/win32/wide_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sorvanelle::platform::win32 {
namespace {

// Arguments and other compared texts must not turn a stray surrogate into
// U+FFFD, which could make two different texts equal.
TEST(FromWideExact, RejectsUnpairedSurrogatesOnly) {
  using namespace std::string_view_literals;
  // The BMP literals are split before "e" because a hex escape takes in every hex digit that
  // follows it.
  const struct {
    const char* name;
    std::wstring_view wide;
    std::optional<std::string> utf8;
  } rows[] = {
      {"ascii", L"--autostart"sv, "--autostart"},
      {"empty", L""sv, ""},
      {"BMP",
       L"Gr\x00FC\x00DF"
       L"e \x65E5"sv,
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE6\x97\xA5"},
      {"pair", L"x\xD83C\xDF89y"sv, "x\xF0\x9F\x8E\x89y"},
      {"high alone", L"x\xD83Cy"sv, std::nullopt},
      {"high at end", L"x\xD83C"sv, std::nullopt},
      {"low alone", L"\xDF89"sv, std::nullopt},
      {"reversed pair", L"\xDF89\xD83C"sv, std::nullopt},
      {"two highs then low", L"\xD83C\xD83C\xDF89"sv, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // This compares optionals, so an empty result and a refusal differ: empty input must give "",
    // not nullopt.
    EXPECT_EQ(from_wide_exact(row.wide), row.utf8);
  }
}

TEST(FromWide, ReplacesUnpairedSurrogates) {
  EXPECT_EQ(from_wide(L"a\xDC00z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(to_wide("a\xFFz"), L"a\xFFFDz");
}

}  // namespace
}  // namespace sorvanelle::platform::win32
