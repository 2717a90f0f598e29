#pragma once
// Countries in host names. Providers write them as a flag, a Russian or
// English word or a two-letter code in front of the name; host names show the
// Russian country name and the city label the English one, whatever the
// language setting.

#include <optional>
#include <string>
#include <string_view>

namespace sorvanelle {

struct NamedCountry {
  std::string name;  // the display name, without flag or code in front
  std::string code;  // two upper-case letters, "UN" when none was found
};

NamedCountry detect_country_from_name(std::string_view text);

// "Сервер" and "Unknown" for codes outside the table.
std::string country_name_ru(std::string_view code);
std::string country_name_en(std::string_view code);

struct CountryLabel {
  std::string code;
  std::string rest;  // possibly empty
};

// An Xray tag such as "uk: London" or "DE-SMART": a known code token, a
// separator, the rest. None when the first token is no known code or there is
// no separator.
std::optional<CountryLabel> split_country_label(std::string_view text);

// The display form of a country name and the rest of a tag: "Германия-SMART",
// "Германия [ AUTO ]", "Германия [ BASIC ]", "Германия 2", or the name alone.
std::string country_display_text(std::string_view country_name, std::string_view rest);

// The display name and code of an Xray tag.
NamedCountry group_display_name(std::string_view tag);

}  // namespace sorvanelle
