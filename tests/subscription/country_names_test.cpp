#include "subscription/country_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sorvanelle {
namespace {

TEST(DetectCountryFromName, FlagsWordsAndCodes) {
  const struct {
    const char* text;
    const char* name;
    const char* code;
  } cases[] = {
      {"🇩🇪 | DE Frankfurt", "Frankfurt", "DE"},
      {"  🇩🇪  ", "🇩🇪", "DE"},
      {"🇯🇵", "🇯🇵", "JP"},
      {"🇩🇪·-: Berlin", "Berlin", "DE"},
      {"🇩🇪DE", "🇩🇪DE", "DE"},
      {"🇺🇸 Germany", "Germany", "US"},  // the flag decides, not the word
      {"Sweden", "Sweden", "SE"},       // not DE from its letters
      {"Finland", "Finland", "FI"},
      {"Russia", "Russia", "RU"},  // holds US, which is not tested alone
      {"Server 1", "Server 1", "SE"},
      {"DE-1 Frankfurt", "1 Frankfurt", "DE"},
      {"DEV", "DEV", "DE"},
      {"DE", "DE", "DE"},
      {"DE : | Berlin", "Berlin", "DE"},
      {"de berlin", "de berlin", "DE"},  // the prefix is compared case-sensitively
      {"Italy", "Italy", "IT"},
      {"ИТАЛИЯ", "ИТАЛИЯ", "IT"},
      {"Германии сервер", "Германии сервер", "DE"},  // Russian stems match inflections
      {"Нидерланды 2", "Нидерланды 2", "NL"},
      {"IT", "IT", "UN"},
      {"  Tokyo  ", "Tokyo", "UN"},
      {"", "", "UN"},
      {"United States", "United States", "US"},
      {"США Нью-Йорк", "США Нью-Йорк", "US"},  // only the Latin code is stripped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const NamedCountry found = detect_country_from_name(c.text);
    EXPECT_EQ(found.name, c.name);
    EXPECT_EQ(found.code, c.code);
  }
}

TEST(CountryNames, TableAndUnknownCodes) {
  EXPECT_EQ(country_name_ru("DE"), "Германия");
  EXPECT_EQ(country_name_en("DE"), "Germany");
  EXPECT_EQ(country_name_ru("US"), "США");
  EXPECT_EQ(country_name_en("NL"), "Netherlands");
  for (const char* code : {"UN", "JP", "GB", "de", ""}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(country_name_ru(code), "Сервер");
    EXPECT_EQ(country_name_en(code), "Unknown");
  }
}

TEST(SplitCountryLabel, NeedsAKnownCodeAndASeparator) {
  const struct {
    const char* text;
    std::optional<std::pair<std::string, std::string>> label;
  } cases[] = {
      {"uk: London", std::pair<std::string, std::string>{"GB", "London"}},
      {" usa_ - | 2 ", std::pair<std::string, std::string>{"US", "2"}},
      {"DE-SMART", std::pair<std::string, std::string>{"DE", "SMART"}},
      {"SG-", std::pair<std::string, std::string>{"SG", ""}},
      {"Germany-1", std::nullopt},
      {"DE", std::nullopt},
      {"JP Tokyo", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto label = split_country_label(c.text);
    ASSERT_EQ(label.has_value(), c.label.has_value());
    if (label) {
      EXPECT_EQ(label->code, c.label->first);
      EXPECT_EQ(label->rest, c.label->second);
    }
  }
}

TEST(GroupDisplayName, NamesTagsInRussian) {
  const struct {
    const char* tag;
    const char* name;
    const char* code;
  } cases[] = {
      {"de smart", "Германия-SMART", "DE"},
      {"NL AUTO", "Нидерланды [ AUTO ]", "NL"},
      {"FI-basic", "Финляндия [ BASIC ]", "FI"},
      {"SG-2", "Сингапур 2", "SG"},
      {"uk: London", "Сервер London", "GB"},
      {"PL_", "Польша", "PL"},
      {"🇫🇷 Paris", "Paris", "FR"},
      {"Germany-1", "Germany-1", "DE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const NamedCountry found = group_display_name(c.tag);
    EXPECT_EQ(found.name, c.name);
    EXPECT_EQ(found.code, c.code);
  }
  EXPECT_EQ(country_display_text("Germany", "sMaRt"), "Germany-SMART");
}

}  // namespace
}  // namespace sorvanelle
