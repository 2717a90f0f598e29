#include "base/json_reader.h"

#include <iterator>
#include <unordered_set>

#include <nlohmann/json.hpp>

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

// nlohmann's lexer keeps its position to itself; counting the bytes it pulls
// through this iterator tells where each SAX event happened.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  CountingIterator(const char* at, std::size_t* consumed) : at_(at), consumed_(consumed) {}
  reference operator*() const { return *at_; }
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

// nlohmann quotes the text it read last; for a long string that can be the
// whole of it. Keep the message readable and bounded.
void shorten_last_read(std::string& what) {
  constexpr std::size_t kKeep = 40;
  const std::string marker = "last read: '";
  const auto begin = what.find(marker);
  if (begin == std::string::npos) return;
  const auto quoted = begin + marker.size();
  const auto end = what.find('\'', quoted);
  if (end == std::string::npos || end - quoted <= kKeep) return;
  what.replace(quoted, end - quoted - kKeep, "...");
}

class TreeBuilder {
 public:
  using number_integer_t = nlohmann::json::number_integer_t;
  using number_unsigned_t = nlohmann::json::number_unsigned_t;
  using number_float_t = nlohmann::json::number_float_t;
  using string_t = nlohmann::json::string_t;
  using binary_t = nlohmann::json::binary_t;

  TreeBuilder(std::string_view text, const std::size_t* consumed)
      : text_(text), positions_(text), consumed_(consumed) {}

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
    v.floating = f;
    v.text = raw;
    return number(std::move(v));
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
    if (is_duplicate(level, k)) return fail_here("duplicate field `" + k + "`");
    level.pending_key = std::move(k);
    return true;
  }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) {
    if (!error_) {
      // Keep nlohmann's description, drop its "[json.exception...] parse error at
      // line L, column C: " prefix: the position is added in our own form.
      std::string what = ex.what();
      const auto colon = what.find(": ");
      if (colon != std::string::npos) what = what.substr(colon + 2);
      shorten_last_read(what);
      error_ = JsonError{std::move(what), positions_.at(position), true};
    }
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
  bool number(JsonValue v) {
    std::size_t end = *consumed_;
    if (end > 0 && end <= text_.size()) {
      const char last = text_[end - 1];
      const bool number_byte = (last >= '0' && last <= '9') || last == '.' || last == 'e' ||
                               last == 'E' || last == '+' || last == '-';
      if (!number_byte) --end;
    }
    v.end = positions_.at(end);
    return place(std::move(v));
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
};

}  // namespace

Result<JsonValue, JsonError> parse_json(std::string_view text) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
    return fail(JsonError{"a byte-order mark is not allowed", JsonPosition{1, 1}, true});
  }
  std::size_t consumed = 0;
  TreeBuilder builder(text, &consumed);
  CountingIterator first(text.data(), &consumed);
  CountingIterator last(text.data() + text.size(), &consumed);
  const bool ok =
      nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json,
                                /*strict=*/true, /*ignore_comments=*/false);
  return builder.finish(ok);
}

}  // namespace sorvanelle
