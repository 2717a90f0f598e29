#include "base/json_wide_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace sorvanelle::json_detail {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The end of the number that starts at `at`, scanned as the lexer scans it
// (the longest prefix that is a number), or npos where the lexer fails.
std::size_t number_end(std::string_view text, std::size_t at) {
  std::size_t i = at;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i > from;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if (!digits()) {
    return std::string_view::npos;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return std::string_view::npos;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return std::string_view::npos;
  }
  return i;
}

// Whether a well-formed number is at least 1e308, where a double may end.
// Reads the decimal exponent off the text, so it costs no conversion and
// cannot itself overflow on an exponent of any length.
bool may_pass_double_range(std::string_view number) {
  constexpr std::int64_t kCap = 1'000'000'000;
  std::size_t i = number.starts_with('-') ? 1 : 0;
  std::int64_t magnitude = 0;  // digits before the point, from the first non-zero one
  bool significant = false;
  for (; i < number.size() && is_digit(number[i]); ++i) {
    significant = significant || number[i] != '0';
    if (significant && magnitude < kCap) ++magnitude;
  }
  if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && is_digit(number[i]); ++i) {
      if (significant) continue;
      if (number[i] != '0') {
        significant = true;
      } else if (magnitude > -kCap) {
        --magnitude;
      }
    }
  }
  if (!significant) return false;
  std::int64_t exponent = 0;
  if (i < number.size()) {
    ++i;  // 'e' or 'E'
    const bool negative = number[i] == '-';
    if (number[i] == '+' || number[i] == '-') ++i;
    for (; i < number.size(); ++i) {
      if (exponent < kCap) exponent = exponent * 10 + (number[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 308;
}

}  // namespace

std::vector<NumberSpan> numbers_beyond_double(std::string_view text) {
  std::vector<NumberSpan> found;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\0') break;
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      ++i;
    } else if (c == '-' || is_digit(c)) {
      const std::size_t end = number_end(text, i);
      if (end == std::string_view::npos) break;
      if (may_pass_double_range(text.substr(i, end - i))) found.push_back({i, end});
      i = end;
    } else {
      ++i;
    }
  }
  return found;
}

// A number of the same length that any double holds: the sign and first
// digit kept, then "e" and zeros ("1e400" becomes "1e000"). Ending in
// exponent digits, it ends where the number did whatever follows, and the
// lexer's quote of it starts the same. Such a number has at least five bytes.
void put_stand_in(std::string& text, const NumberSpan& span) {
  std::size_t i = span.begin;
  if (text[i] == '-') ++i;
  ++i;
  if (i + 1 >= span.end) return;
  text[i++] = 'e';
  for (; i < span.end; ++i) text[i] = '0';
}

double number_value(std::string_view number) {
  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec == std::errc::result_out_of_range) {
    return number.starts_with('-') ? -HUGE_VAL : HUGE_VAL;
  }
  return value;
}

}  // namespace sorvanelle::json_detail
