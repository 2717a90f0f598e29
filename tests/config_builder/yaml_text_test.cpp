#include "config_builder/yaml_text.h"

#include <gtest/gtest.h>

namespace sorvanelle {
namespace {

TEST(YamlText, BareOnlyWhatReadsBackAsTheSameString) {
  struct Case {
    std::string text;
    bool bare;
  };
  const Case cases[] = {
      {"system", true},    {"gvisor", true},     {"mixed", true},   {"vless", true},
      {"hysteria2", true}, {"salamander", true}, {"a-b_c.d", true}, {"nullable", true},
      {"", false},         {"-", false},         {"null", false},   {"Null", false},
      {"~", false},        {"TRUE", false},      {"no", false},     {"Off", false},
      {"y", false},        {"N", false},         {"1.0", false},    {"0x1F", false},
      {"1e3", false},      {"0o17", false},      {".inf", false},   {".nan", false},
      {"_x", false},       {"a b", false},       {"a:b", false},    {"a#b", false},
      {"\xd0\xb0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(may_write_bare(c.text), c.bare);
    EXPECT_EQ(yaml_bare_or_quoted(c.text), c.bare ? c.text : yaml_double_quoted(c.text));
  }
}

TEST(YamlText, DoubleQuotedEscapesEverythingOutsideThePrintableSet) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"l\nr\rt\t", "\"l\\nr\\rt\\t\""},
      {std::string("nul\0x", 5), "\"nul\\x00x\""},
      {"\x1b\x7f", "\"\\x1B\\x7F\""},
      {"\xc2\x80\xc2\x9f", "\"\\x80\\x9F\""},
      {"\xc2\x85\xe2\x80\xa8\xe2\x80\xa9", "\"\\N\\L\\P\""},
      {"\xef\xbb\xbf\xef\xbf\xbe\xef\xbf\xbf", "\"\\uFEFF\\uFFFE\\uFFFF\""},
      {"\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0 \xf0\x9f\x87\xb7",
       "\"\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0 \xf0\x9f\x87\xb7\""},
      {"bad\xff", "\"bad\xef\xbf\xbd\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(yaml_double_quoted(c.text), c.quoted);
  }
}

TEST(YamlText, RuleValuesMayNotChangeTheLine) {
  const std::string allowed[] = {
      "",
      "example.test",
      "(^|\\.).*\\.ru$",
      "10.0.0.0/8",
      "a:b",
      "a#b",
      "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xbc\xd0\xb5\xd1\x80.\xd1\x80\xd1\x84"};
  for (const auto& value : allowed) EXPECT_TRUE(may_stand_in_rule(value)) << value;
  const std::string refused[] = {"a,b",
                                 "a: b",
                                 "a #b",
                                 "a\tb",
                                 "a\nb",
                                 "a\rb",
                                 std::string("a\0b", 3),
                                 "a\x7f",
                                 "a\xc2\x85",
                                 "a\xc2\x9f",
                                 "a\xe2\x80\xa8",
                                 "a\xe2\x80\xa9",
                                 "\xef\xbb\xbf"
                                 "a",
                                 "a\xef\xbf\xbe",
                                 "a\xef\xbf\xbf",
                                 "a\xff"};
  for (const auto& value : refused) EXPECT_FALSE(may_stand_in_rule(value)) << value;
}

}  // namespace
}  // namespace sorvanelle
