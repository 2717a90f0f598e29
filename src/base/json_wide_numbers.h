#pragma once
// Numbers beyond the range of a double, for the strict reader.
//
// nlohmann fails a whole text on one such number (1e400), though the text is
// JSON. The reader finds them, hands nlohmann a stand-in of the same length
// in their place, and keeps each number as it was written.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorvanelle::json_detail {

struct NumberSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The numbers of `text` that may lie beyond the range of a double, in text
// order. Strings are skipped as the lexer reads them; where the lexer would
// fail, the scan stops, since nothing after that point is read.
std::vector<NumberSpan> numbers_beyond_double(std::string_view text);

// Overwrites the number at `span` with one of the same length that any double
// holds and that ends where it ended, whatever follows.
void put_stand_in(std::string& text, const NumberSpan& span);

// The value of a JSON number, infinite beyond the range of a double.
double number_value(std::string_view number);

}  // namespace sorvanelle::json_detail
