#include "subscription/host_naming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "subscription/host_kind.h"
#include "subscription/ip_address_text.h"

namespace sorvanelle {
namespace {

TEST(ClassifyHost, KindAndGroupFromWords) {
  const struct {
    const char* name;
    const char* kind;
    const char* group;
  } cases[] = {
      {"Auto Smart", "smart", "main"},    {"de auto", "auto", "main"},
      {"Absolute", "whitelist", "bs"},  // its upper-case form holds BS
      {"Германия бс", "whitelist", "bs"}, {"Frankfurt", "single", "main"},
      {"Whitelist 1", "single", "bs"},    {"external", "single", "bs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(classify_host_kind(c.name), c.kind);
    EXPECT_EQ(classify_host_group("", "", c.name), c.group);
  }
  EXPECT_EQ(classify_host_group("whitelist", "", "Frankfurt"), "bs");
  EXPECT_EQ(classify_host_group("", "External", "Frankfurt"), "bs");
  // The joining blanks must not make a mark across two texts.
  EXPECT_EQ(classify_host_group("B", "S", "x"), "main");
}

TEST(HostKindDescription, OnlyKindsWithALine) {
  EXPECT_EQ(host_kind_description("smart"), "Smart balancing host");
  EXPECT_EQ(host_kind_description("auto"), "Automatic host group");
  EXPECT_EQ(host_kind_description("whitelist"), "Whitelist route group");
  EXPECT_EQ(host_kind_description("external"), "External whitelist host");
  EXPECT_EQ(host_kind_description("single"), std::nullopt);
  EXPECT_EQ(host_kind_description("Smart"), std::nullopt);
}

TEST(HostIdSlug, KeepsAsciiLettersAndDigits) {
  const struct {
    const char* name;
    std::size_t index;
    const char* id;
  } cases[] = {
      {"Germany 1", 0, "germany-1-0"},
      {"Нидерланды 2 (NL)", 3, "2-nl-3"},
      {"Германия", 4, "host-4"},
      {"--A__b--", 7, "a-b-7"},
      {"", 0, "host-0"},
      {"\xff"
       "x",
       1, "x-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host_id_slug(c.name, c.index), c.id);
  }
}

TEST(NameWords, DropsAddressesOnly) {
  const struct {
    const char* text;
    std::vector<std::string_view> words;
  } cases[] = {
      {"1.2.3.4 (Frankfurt)", {"(Frankfurt)"}},
      {"Frankfurt  [1.2.3.4:443]\tde1.example.test", {"Frankfurt"}},
      {"(2001:db8::1), node", {"node"}},
      {"::ffff:1.2.3.4 fe80::", {}},
      {"v2.0. St. Petersburg", {"v2.0.", "St.", "Petersburg"}},
      {"12:30 a:b", {"12:30", "a:b"}},
      {"Berlin\u00A0 Mitte", {"Berlin", "Mitte"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(name_words(c.text), c.words);
  }
}

TEST(IpAddressText, StandardFormsOnly) {
  for (const char* text : {"1.2.3.4", "255.255.255.255", "0.0.0.0", "::", "::1", "2001:db8::1",
                           "1:2:3:4:5:6:7:8", "1:2:3:4:5:6:1.2.3.4", "::ffff:10.0.0.1"}) {
    EXPECT_TRUE(is_ip_address_text(text)) << text;
  }
  for (const char* text :
       {"1.2.3", "1.2.3.4.5", "256.1.1.1", "01.2.3.4", "1.2.3.4:443", ":::", "1:2:3:4:5:6:7:8:9",
        "1:2:3:4:5:6:7::8", "1::2::3", "12345::", "", "g::1", "1.2.3.4::"}) {
    EXPECT_FALSE(is_ip_address_text(text)) << text;
  }
}

TEST(WhitelistHostName, DropsAddressesAndAddsTheMark) {
  const struct {
    const char* name;
    const char* code;
    const char* final_name;
  } cases[] = {
      {"1.2.3.4 (Frankfurt)", "DE", "(Frankfurt) [ БС ]"},
      {"1.2.3.4", "DE", "Германия [ БС ]"},
      {"1.2.3.4", "JP", "Сервер [ БС ]"},
      {"Frankfurt bs", "DE", "Frankfurt bs"},
      {"Франкфурт бс", "DE", "Франкфурт бс"},
      {"Frankfurt  1.2.3.4  Main", "DE", "Frankfurt Main [ БС ]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(whitelist_host_name(c.name, c.code), c.final_name);
  }
}

TEST(IsPlaceholderName, AnyLetterCase) {
  for (const char* text : {"fast", "Speed Test", "⚠ Subscription expired", "Подписка истекла!"}) {
    EXPECT_TRUE(is_placeholder_name(text)) << text;
  }
  for (const char* text : {"Frankfurt", "Подписка", "TES T"}) {
    EXPECT_FALSE(is_placeholder_name(text)) << text;
  }
}

TEST(AlnumKey, LowerCaseLettersAndNumbersOfAnyScript) {
  EXPECT_EQ(alnum_key("Germany 1"), "germany1");
  EXPECT_EQ(alnum_key("GERMANY-1"), "germany1");
  EXPECT_EQ(alnum_key("Германия [ AUTO ]"), "германияauto");
  EXPECT_EQ(alnum_key("🇩🇪 · x²"), "x²");
  EXPECT_EQ(alnum_key("\xff"), "");
}

}  // namespace
}  // namespace sorvanelle
