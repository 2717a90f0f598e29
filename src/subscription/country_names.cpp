#include "subscription/country_names.h"

#include <array>

#include "base/text_case.h"
#include "base/utf8_walk.h"
#include "base/white_space.h"
#include "subscription/text_lines.h"

namespace sorvanelle {
namespace {

struct Country {
  std::string_view code;
  std::string_view russian_word;                  // a stem, so inflected forms match
  std::array<std::string_view, 2> english_words;  // unused slots are empty
  bool code_tested;  // whether the two letters alone identify the country
  std::string_view name_ru;
  std::string_view name_en;
};

// The order matters: the first country whose word a name holds wins, and the
// two-letter codes are tried only when no word matched ("SWEDEN" must not be
// read as DE).
constexpr std::array<Country, 11> kCountries = {{
    {"DE", "ГЕРМАН", {"GERMANY", ""}, true, "Германия", "Germany"},
    {"US", "США", {"USA", "UNITED STATES"}, false, "США", "United States"},
    {"IT", "ИТАЛ", {"ITALY", ""}, false, "Италия", "Italy"},
    {"NL", "НИДЕР", {"NETHERLAND", ""}, true, "Нидерланды", "Netherlands"},
    {"RU", "РОСС", {"RUSSIA", ""}, true, "Россия", "Russia"},
    {"FI", "ФИН", {"FINLAND", ""}, true, "Финляндия", "Finland"},
    {"PL", "ПОЛЬ", {"POLAND", ""}, true, "Польша", "Poland"},
    {"SG", "СИНГАП", {"SINGAPORE", ""}, true, "Сингапур", "Singapore"},
    {"CH", "ШВЕЙЦ", {"SWITZERLAND", ""}, true, "Швейцария", "Switzerland"},
    {"FR", "ФРАНЦ", {"FRANCE", ""}, true, "Франция", "France"},
    {"SE", "ШВЕЦ", {"SWEDEN", ""}, true, "Швеция", "Sweden"},
}};

const Country* find_country(std::string_view code) {
  for (const Country& country : kCountries) {
    if (country.code == code) return &country;
  }
  return nullptr;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Space, "-", "|", ":" and the middle dot, as providers put them between a
// flag or code and the name.
std::string_view strip_leading_separators(std::string_view text) {
  constexpr std::string_view kMiddleDot = "\xC2\xB7";
  while (!text.empty()) {
    const char c = text.front();
    if (c == ' ' || c == '-' || c == '|' || c == ':') {
      text.remove_prefix(1);
    } else if (text.substr(0, kMiddleDot.size()) == kMiddleDot) {
      text.remove_prefix(kMiddleDot.size());
    } else {
      break;
    }
  }
  return text;
}

bool is_ascii_alphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The name without the code in front, or empty when nothing but the code is left.
std::string_view strip_code_prefix(std::string_view text, std::string_view code) {
  text = trim_leading_white_space(text);
  if (text.substr(0, code.size()) != code) return text;
  if (text.size() == code.size()) return {};
  if (is_ascii_alphanumeric(text[code.size()])) return text;
  return trim_leading_white_space(strip_leading_separators(text.substr(code.size())));
}

bool is_regional_indicator(char32_t c) {
  return c >= 0x1F1E6 && c <= 0x1F1FF;
}

std::string code_from_words(std::string_view trimmed) {
  const std::string upper = to_upper_unicode(trimmed);
  for (const Country& country : kCountries) {
    if (contains(upper, country.russian_word)) return std::string(country.code);
    for (const std::string_view word : country.english_words) {
      if (!word.empty() && contains(upper, word)) return std::string(country.code);
    }
  }
  for (const Country& country : kCountries) {
    if (country.code_tested && contains(upper, country.code)) return std::string(country.code);
  }
  return "UN";
}

bool is_label_separator(char32_t c) {
  return is_white_space(c) || c == '-' || c == ':' || c == '_' || c == '|';
}

std::optional<std::string> code_of_token(std::string_view token) {
  const std::string upper = ascii_upper(trim_white_space(token));
  if (upper == "USA") return "US";
  if (upper == "UK") return "GB";
  for (const std::string_view code :
       {"DE", "US", "IT", "NL", "RU", "FI", "PL", "GB", "CH", "SG", "FR", "SE"}) {
    if (upper == code) return upper;
  }
  return std::nullopt;
}

}  // namespace

NamedCountry detect_country_from_name(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (!trimmed.empty()) {
    const CodePointAt first = code_point_at(trimmed, 0);
    if (first.valid && is_regional_indicator(first.value) && first.length < trimmed.size()) {
      const CodePointAt second = code_point_at(trimmed, first.length);
      if (second.valid && is_regional_indicator(second.value)) {
        std::string code;
        code.push_back(static_cast<char>('A' + (first.value - 0x1F1E6)));
        code.push_back(static_cast<char>('A' + (second.value - 0x1F1E6)));
        const std::string_view rest = trim_leading_white_space(
            strip_leading_separators(trimmed.substr(first.length + second.length)));
        const std::string_view name = strip_code_prefix(rest, code);
        return {std::string(name.empty() ? trimmed : name), std::move(code)};
      }
    }
  }
  std::string code = code_from_words(trimmed);
  const std::string_view name = strip_code_prefix(trimmed, code);
  return {std::string(name.empty() ? trimmed : name), std::move(code)};
}

std::string country_name_ru(std::string_view code) {
  const Country* country = find_country(code);
  return std::string(country ? country->name_ru : "Сервер");
}

std::string country_name_en(std::string_view code) {
  const Country* country = find_country(code);
  return std::string(country ? country->name_en : "Unknown");
}

std::optional<CountryLabel> split_country_label(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  std::size_t token_end = 0;
  bool found = false;
  while (token_end < trimmed.size()) {
    const CodePointAt c = code_point_at(trimmed, token_end);
    if (c.valid && is_label_separator(c.value)) {
      found = true;
      break;
    }
    token_end += c.length;
  }
  if (!found) return std::nullopt;
  auto code = code_of_token(trimmed.substr(0, token_end));
  if (!code) return std::nullopt;
  std::size_t rest = token_end;
  while (rest < trimmed.size()) {
    const CodePointAt c = code_point_at(trimmed, rest);
    if (!c.valid || !is_label_separator(c.value)) break;
    rest += c.length;
  }
  return CountryLabel{std::move(*code), std::string(trimmed.substr(rest))};
}

std::string country_display_text(std::string_view country_name, std::string_view rest) {
  const std::string name(country_name);
  if (equals_ignoring_ascii_case(rest, "SMART")) return name + "-SMART";
  if (equals_ignoring_ascii_case(rest, "AUTO")) return name + " [ AUTO ]";
  if (equals_ignoring_ascii_case(rest, "BASIC")) return name + " [ BASIC ]";
  if (!rest.empty()) return name + " " + std::string(rest);
  return name;
}

NamedCountry group_display_name(std::string_view tag) {
  const std::string_view trimmed = trim_white_space(tag);
  if (auto label = split_country_label(trimmed)) {
    return {country_display_text(country_name_ru(label->code), trim_white_space(label->rest)),
            std::move(label->code)};
  }
  return detect_country_from_name(trimmed);
}

}  // namespace sorvanelle
