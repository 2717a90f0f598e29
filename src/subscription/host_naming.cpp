#include "subscription/host_naming.h"

#include "base/text_case.h"
#include "base/utf8.h"
#include "base/utf8_walk.h"
#include "base/white_space.h"
#include "subscription/country_names.h"
#include "subscription/ip_address_text.h"

namespace sorvanelle {
namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool has_whitelist_mark(std::string_view upper) {
  return contains(upper, "БС") || contains(upper, "BS");
}

bool is_word_bracket(char c) {
  return c == '(' || c == ')' || c == ',' || c == ';' || c == '[' || c == ']';
}

std::string_view word_core(std::string_view word) {
  while (!word.empty() && is_word_bracket(word.front())) word.remove_prefix(1);
  while (!word.empty() && is_word_bracket(word.back())) word.remove_suffix(1);
  return word;
}

bool is_address_word(std::string_view word) {
  const std::string_view core = word_core(word);
  if (is_ip_address_text(core)) return true;
  // Dotted texts holding digits: host:port pairs and numbered server names.
  return contains(core, ".") && core.back() != '.' &&
         core.find_first_of("0123456789") != std::string_view::npos;
}

}  // namespace

std::string classify_host_group(std::string_view group_text, std::string_view kind_text,
                                std::string_view name) {
  std::string joined(group_text);
  joined.append(" ").append(kind_text).append(" ").append(name);
  const std::string upper = to_upper_unicode(joined);
  if (has_whitelist_mark(upper) || contains(upper, "WHITELIST") || contains(upper, "EXTERNAL")) {
    return "bs";
  }
  return "main";
}

std::string host_id_slug(std::string_view name, std::size_t index) {
  std::string slug;
  for (std::size_t pos = 0; pos < name.size();) {
    const CodePointAt c = code_point_at(name, pos);
    pos += c.length;
    const char32_t v = c.value;
    if (c.valid && ((v >= 'a' && v <= 'z') || (v >= '0' && v <= '9'))) {
      slug.push_back(static_cast<char>(v));
    } else if (c.valid && v >= 'A' && v <= 'Z') {
      slug.push_back(static_cast<char>(v - 'A' + 'a'));
    } else if (slug.empty() || slug.back() != '-') {
      slug.push_back('-');
    }
  }
  const std::size_t first = slug.find_first_not_of('-');
  if (first == std::string::npos) return "host-" + std::to_string(index);
  slug = slug.substr(first, slug.find_last_not_of('-') - first + 1);
  return slug + "-" + std::to_string(index);
}

std::vector<std::string_view> name_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  for (std::size_t pos = 0; pos <= text.size();) {
    bool blank = true;
    std::size_t length = 1;
    if (pos < text.size()) {
      const CodePointAt c = code_point_at(text, pos);
      blank = c.valid && is_white_space(c.value);
      length = c.length;
    }
    if (blank && start != std::string_view::npos) {
      const std::string_view word = text.substr(start, pos - start);
      if (!is_address_word(word)) words.push_back(word);
      start = std::string_view::npos;
    } else if (!blank && start == std::string_view::npos) {
      start = pos;
    }
    pos += length;
  }
  return words;
}

std::string whitelist_host_name(std::string_view name, std::string_view code) {
  std::string joined;
  for (const std::string_view word : name_words(name)) {
    if (!joined.empty()) joined.push_back(' ');
    joined.append(word);
  }
  if (trim_white_space(joined).empty()) joined = country_name_ru(code);
  if (!has_whitelist_mark(to_upper_unicode(joined))) joined += " [ БС ]";
  return joined;
}

bool is_placeholder_name(std::string_view text) {
  const std::string upper = to_upper_unicode(text);
  return contains(upper, "FAST") || contains(upper, "TEST") ||
         contains(upper, "SUBSCRIPTION EXPIRED") || contains(upper, "ПОДПИСКА ИСТЕКЛА");
}

std::string alnum_key(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const CodePointAt c = code_point_at(text, pos);
    pos += c.length;
    if (!c.valid) continue;
    const char32_t lower = to_lower_first(c.value);
    if (is_alphanumeric(lower)) append_utf8(key, lower);
  }
  return key;
}

}  // namespace sorvanelle
