#include "base/json_reader.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_wide_numbers.h"

namespace sorvanelle {

const JsonValue* JsonValue::find(std::string_view key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::string JsonError::text() const {
  if (!has_position) return message;
  return message + " at line " + std::to_string(position.line) + " column " +
         std::to_string(position.column);
}

namespace {

using json_detail::NumberSpan;

// nlohmann's lexer keeps its position to itself; counting the bytes it pulls
// through this iterator tells where each SAX event happened.
//
// The lexer also takes a NUL byte for the end of the input (it was written
// for C strings), which would read "[1]\0junk" as "[1]". A raw NUL is never
// JSON, so the lexer is handed a control byte in its place: one it rejects
// wherever it stands, which puts the failure at the NUL.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  static constexpr char kNulStandIn = '\x01';

  CountingIterator() = default;
  CountingIterator(const char* at, std::size_t* consumed) : at_(at), consumed_(consumed) {}
  char operator*() const { return *at_ == '\0' ? kNulStandIn : *at_; }
  CountingIterator& operator++() {
    ++at_;
    ++*consumed_;
    return *this;
  }
  CountingIterator operator++(int) {
    auto old = *this;
    ++*this;
    return old;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const CountingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_ = nullptr;
  std::size_t* consumed_ = nullptr;
};

// Turns byte offsets into line and column. Events arrive in increasing
// offset order, so one forward scan serves the whole document.
class PositionTracker {
 public:
  explicit PositionTracker(std::string_view text) : text_(text) {}
  JsonPosition at(std::size_t offset) {
    if (offset > text_.size()) offset = text_.size();
    if (offset < scanned_) {  // not expected; rescan from the start
      scanned_ = 0;
      line_ = 1;
      line_start_ = 0;
    }
    for (; scanned_ < offset; ++scanned_) {
      if (text_[scanned_] == '\n') {
        ++line_;
        line_start_ = scanned_ + 1;
      }
    }
    return JsonPosition{static_cast<std::uint32_t>(line_),
                        static_cast<std::uint32_t>(offset - line_start_)};
  }

 private:
  std::string_view text_;
  std::size_t scanned_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
};

constexpr std::size_t kExcerptBytes = 24;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The last few dozen bytes of `piece`, cut at a character boundary: nlohmann
// quotes the whole token it read last, which for a string is all of it.
std::string excerpt_tail(std::string_view piece) {
  if (piece.size() <= kExcerptBytes) return std::string(piece);
  std::size_t from = piece.size() - kExcerptBytes;
  while (from < piece.size() && is_continuation_byte(piece[from])) ++from;
  return "..." + std::string(piece.substr(from));
}

// Bytes as nlohmann quotes them: control bytes as "<U+000A>".
std::string quoted_like_the_lexer(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x1F) {
      out += "<U+00";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
      out.push_back('>');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

class TreeBuilder {
 public:
  using number_integer_t = nlohmann::json::number_integer_t;
  using number_unsigned_t = nlohmann::json::number_unsigned_t;
  using number_float_t = nlohmann::json::number_float_t;
  using string_t = nlohmann::json::string_t;
  using binary_t = nlohmann::json::binary_t;

  // `wide`, when given, are the numbers of `text` that the lexer reads as
  // stand-ins.
  TreeBuilder(std::string_view text, const std::size_t* consumed,
              std::optional<std::vector<NumberSpan>> wide)
      : text_(text),
        positions_(text),
        consumed_(consumed),
        second_reading_(wide.has_value()),
        wide_(wide ? std::move(*wide) : std::vector<NumberSpan>{}) {}

  // Whether the text held a number beyond the range of a double that the
  // lexer saw as it is; the text is then read again with stand-ins.
  bool met_wide_number() const { return met_wide_number_; }

  bool null() { return scalar(JsonValue{}); }
  bool boolean(bool b) {
    JsonValue v;
    v.kind = JsonValue::Kind::Bool;
    v.boolean = b;
    return scalar(std::move(v));
  }
  bool number_integer(number_integer_t n) {
    JsonValue v;
    v.kind = JsonValue::Kind::Integer;
    v.integer = n;
    return number(std::move(v));
  }
  bool number_unsigned(number_unsigned_t n) {
    JsonValue v;
    if (n <= static_cast<number_unsigned_t>(INT64_MAX)) {
      v.kind = JsonValue::Kind::Integer;
      v.integer = static_cast<std::int64_t>(n);
    } else {
      v.kind = JsonValue::Kind::Unsigned;
      v.unsigned_ = n;
    }
    return number(std::move(v));
  }
  bool number_float(number_float_t f, const string_t& raw) {
    JsonValue v;
    v.kind = JsonValue::Kind::Float;
    const std::size_t end = number_end_offset();
    while (next_wide_ < wide_.size() && wide_[next_wide_].end < end) ++next_wide_;
    if (next_wide_ < wide_.size() && wide_[next_wide_].end == end) {
      const NumberSpan& span = wide_[next_wide_++];
      v.text = std::string(text_.substr(span.begin, span.end - span.begin));
      v.floating = json_detail::number_value(v.text);
    } else {
      v.floating = f;
      v.text = raw;
    }
    v.end = positions_.at(end);
    return place(std::move(v));
  }
  bool string(string_t& s) {
    JsonValue v;
    v.kind = JsonValue::Kind::String;
    v.text = std::move(s);
    return scalar(std::move(v));
  }
  bool binary(binary_t&) { return fail_here("binary values are not JSON"); }

  bool start_object(std::size_t) { return open(JsonValue::Kind::Object); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(JsonValue::Kind::Array); }
  bool end_array() { return close(); }

  bool key(string_t& k) {
    Level& level = stack_.back();
    if (is_duplicate(level, k)) return fail_here("duplicate field `" + json_excerpt(k) + "`");
    level.pending_key = std::move(k);
    return true;
  }

  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::detail::exception& ex) {
    if (error_ || met_wide_number_) return false;
    constexpr int kNumberOverflow = 406;
    if (ex.id == kNumberOverflow && !second_reading_) {
      met_wide_number_ = true;
      return false;
    }
    if (position > 0 && position <= text_.size() && text_[position - 1] == '\0') {
      error_ = JsonError{"a NUL byte is not allowed", positions_.at(position), true};
      return false;
    }
    error_ =
        JsonError{describe_error(ex, last_token,
                                 second_reading_ ? as_written(last_token, position) : last_token),
                  positions_.at(position), true};
    return false;
  }

  Result<JsonValue, JsonError> finish(bool ok) {
    if (error_) return fail(std::move(*error_));
    if (!ok || !root_)
      return fail(JsonError{"EOF while parsing a value", positions_.at(*consumed_)});
    return std::move(*root_);
  }

 private:
  struct Level {
    JsonValue value;
    std::string pending_key;
    std::unordered_set<std::string> key_index;  // built once an object grows large
  };
  static constexpr std::size_t kLinearScanLimit = 32;

  static bool is_duplicate(Level& level, const std::string& k) {
    auto& members = level.value.members;
    if (members.size() < kLinearScanLimit) {
      for (const auto& m : members) {
        if (m.first == k) return true;
      }
      return false;
    }
    if (level.key_index.empty()) {
      for (const auto& m : members) level.key_index.insert(m.first);
    }
    return level.key_index.count(k) != 0;
  }

  bool fail_here(std::string message) {
    if (!error_) error_ = JsonError{std::move(message), positions_.at(*consumed_), true};
    return false;
  }

  bool open(JsonValue::Kind kind) {
    if (stack_.size() >= kJsonMaxDepth) return fail_here("recursion limit exceeded");
    Level level;
    level.value.kind = kind;
    stack_.push_back(std::move(level));
    return true;
  }

  bool close() {
    Level level = std::move(stack_.back());
    stack_.pop_back();
    level.value.end = positions_.at(*consumed_);
    return place(std::move(level.value));
  }

  // The lexer only knows a number has ended when it has read the byte after
  // it; that byte cannot belong to a number, which tells whether it was read.
  std::size_t number_end_offset() const {
    std::size_t end = *consumed_;
    if (end > 0 && end <= text_.size()) {
      const char last = text_[end - 1];
      const bool number_byte =
          is_digit(last) || last == '.' || last == 'e' || last == 'E' || last == '+' || last == '-';
      if (!number_byte) --end;
    }
    return end;
  }

  bool number(JsonValue v) {
    v.end = positions_.at(number_end_offset());
    return place(std::move(v));
  }

  // The lexer's quote of the bytes before `position` as the text has them:
  // on a second reading the quote may hold a stand-in number. A stand-in has
  // as many bytes as its number, and no control bytes, so the quote covers as
  // many bytes of the text.
  std::string as_written(const std::string& quoted, std::size_t position) const {
    const std::size_t end = std::min(position, text_.size());
    std::size_t begin = end;
    std::size_t length = 0;
    while (begin > 0 && length < quoted.size()) {
      --begin;
      length += static_cast<unsigned char>(text_[begin]) <= 0x1F ? 8 : 1;
    }
    if (length != quoted.size()) return quoted;
    return quoted_like_the_lexer(text_.substr(begin, end - begin));
  }

  // nlohmann's description without its "[json.exception.parse_error.101]"
  // and "parse error at line L, column C: " prefixes (the position is added
  // in our own form), and with its quote of the input, `last_token`, cut
  // short from `written`, the same bytes as the text has them.
  static std::string describe_error(const nlohmann::detail::exception& ex,
                                    const std::string& last_token, const std::string& written) {
    std::string what = ex.what();
    if (what.starts_with("[json.exception.")) {
      const auto close = what.find("] ");
      if (close != std::string::npos) what.erase(0, close + 2);
    }
    if (what.starts_with("parse error")) {
      const auto colon = what.find(": ");
      if (colon != std::string::npos) what.erase(0, colon + 2);
    }
    if (!last_token.empty()) {
      const auto quoted = what.find("'" + last_token + "'");
      if (quoted != std::string::npos) {
        what.replace(quoted + 1, last_token.size(), excerpt_tail(written));
      }
    }
    return what;
  }

  bool scalar(JsonValue v) {
    v.end = positions_.at(*consumed_);
    return place(std::move(v));
  }

  bool place(JsonValue v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return true;
    }
    Level& parent = stack_.back();
    if (parent.value.kind == JsonValue::Kind::Array) {
      parent.value.items.push_back(std::move(v));
    } else {
      if (!parent.key_index.empty()) parent.key_index.insert(parent.pending_key);
      parent.value.members.emplace_back(std::move(parent.pending_key), std::move(v));
    }
    return true;
  }

  std::string_view text_;
  PositionTracker positions_;
  const std::size_t* consumed_;
  std::vector<Level> stack_;
  std::optional<JsonValue> root_;
  std::optional<JsonError> error_;
  bool second_reading_;
  std::vector<NumberSpan> wide_;
  std::size_t next_wide_ = 0;
  bool met_wide_number_ = false;
};

Result<JsonValue, JsonError> parse_with(std::string_view text, std::string_view served,
                                        std::optional<std::vector<NumberSpan>> wide,
                                        bool& met_wide_number) {
  std::size_t consumed = 0;
  TreeBuilder builder(text, &consumed, std::move(wide));
  CountingIterator first(served.data(), &consumed);
  CountingIterator last(served.data() + served.size(), &consumed);
  const bool ok =
      nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json,
                                /*strict=*/true, /*ignore_comments=*/false);
  met_wide_number = builder.met_wide_number();
  return builder.finish(ok);
}

}  // namespace

Result<JsonValue, JsonError> parse_json(std::string_view text) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
    return fail(JsonError{"a byte-order mark is not allowed", JsonPosition{1, 1}, true});
  }
  bool met_wide_number = false;
  auto parsed = parse_with(text, text, std::nullopt, met_wide_number);
  if (!met_wide_number) return parsed;
  // Rare enough to pay for a second reading, and one is enough: the scan
  // finds every such number the lexer can reach.
  auto wide = json_detail::numbers_beyond_double(text);
  std::string served(text);
  for (const NumberSpan& span : wide) json_detail::put_stand_in(served, span);
  return parse_with(text, served, std::move(wide), met_wide_number);
}

std::string json_excerpt(std::string_view piece) {
  if (piece.size() <= kExcerptBytes) return std::string(piece);
  std::size_t to = kExcerptBytes;
  while (to > 0 && is_continuation_byte(piece[to])) --to;
  return std::string(piece.substr(0, to)) + "...";
}

}  // namespace sorvanelle
