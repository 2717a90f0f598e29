#include "base/text_case.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "base/utf8_walk.h"

namespace sorvanelle {
namespace {

struct UpperCaseMapping {
  char32_t code;
  std::array<char32_t, 3> upper;  // unused slots are 0
};
struct LowerCaseMapping {
  char32_t code;
  char32_t lower;
};
struct CodePointRange {
  char32_t first;
  char32_t last;
};

#include "unicode_case_tables.inc"

// For each range, the highest last code point of it and every range before
// it. The ranges are sorted by first code point and may overlap (a letter
// number is both Alphabetic and Numeric), so `c` is covered exactly when this
// value at the last range starting at or before `c` reaches it.
constexpr auto kRangeReach = [] {
  std::array<char32_t, std::size(kAlphanumericRanges)> reach{};
  char32_t highest = 0;
  for (std::size_t i = 0; i < reach.size(); ++i) {
    highest = std::max(highest, kAlphanumericRanges[i].last);
    reach[i] = highest;
  }
  return reach;
}();

std::size_t ascii_run_length(std::string_view text) {
  std::size_t length = 0;
  while (length < text.size() && static_cast<unsigned char>(text[length]) < 0x80) ++length;
  return length;
}

}  // namespace

std::string to_upper_unicode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    // Names are mostly ASCII: a run of it is copied whole and raised in place.
    const std::size_t run = ascii_run_length(text.substr(pos));
    if (run > 0) {
      const std::size_t start = out.size();
      out.append(text, pos, run);
      for (std::size_t i = start; i < out.size(); ++i) out[i] = ascii_to_upper(out[i]);
      pos += run;
      continue;
    }
    const CodePointAt c = code_point_at(text, pos);
    if (!c.valid) {
      out.push_back(text[pos]);
    } else {
      const auto* end = std::end(kUpperCaseMappings);
      const auto* found =
          std::lower_bound(std::begin(kUpperCaseMappings), end, c.value,
                           [](const UpperCaseMapping& m, char32_t code) { return m.code < code; });
      if (found != end && found->code == c.value) {
        for (const char32_t u : found->upper) {
          if (u != 0) append_utf8(out, u);
        }
      } else {
        out.append(text.substr(pos, c.length));
      }
    }
    pos += c.length;
  }
  return out;
}

char32_t to_lower_first(char32_t c) {
  if (c < 0x80) return static_cast<char32_t>(ascii_to_lower(static_cast<char>(c)));
  const auto* end = std::end(kLowerCaseMappings);
  const auto* found =
      std::lower_bound(std::begin(kLowerCaseMappings), end, c,
                       [](const LowerCaseMapping& m, char32_t code) { return m.code < code; });
  return (found != end && found->code == c) ? found->lower : c;
}

// U+0130 is the one character whose unconditional lower case is two
// characters; the context rule for a final sigma is left out, which only moves
// such a name among its neighbours when names are sorted.
std::string to_lower_unicode(std::string_view text) {
  std::string lower;
  lower.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const CodePointAt c = code_point_at(text, pos);
    pos += c.length;
    if (!c.valid) {
      lower.push_back(static_cast<char>(c.value));
    } else if (c.value == U'\u0130') {
      append_utf8(lower, U'i');
      append_utf8(lower, U'\u0307');
    } else {
      append_utf8(lower, to_lower_first(c.value));
    }
  }
  return lower;
}

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  const auto* after =
      std::upper_bound(std::begin(kAlphanumericRanges), std::end(kAlphanumericRanges), c,
                       [](char32_t code, const CodePointRange& r) { return code < r.first; });
  if (after == std::begin(kAlphanumericRanges)) return false;
  return kRangeReach[static_cast<std::size_t>(after - std::begin(kAlphanumericRanges)) - 1] >= c;
}

}  // namespace sorvanelle
