/*
 * Turns a parsed JsonValue into C++ values and back by choosing a JsonCodec specialization from
 * the static type. The codecs for optionals, vectors and records call the codecs of their parts,
 * so nested types need no code of their own. Decoding stops at the first error and hands it up
 * unchanged, with the position of the innermost value that failed. Encoding has no error path and
 * builds an ordered_json tree.
 */
#pragma once
// Typed records over the strict reader, and their JSON form for answers and
// files.
//
// A record type lists its fields once:
//
//   struct FetchRequest {
//     std::string url;
//     std::optional<std::string> mode;
//     static constexpr std::string_view json_name = "FetchRequest";
//     static constexpr auto json_fields() {
//       return std::make_tuple(json_field("url", &FetchRequest::url),
//                              json_field("mode", &FetchRequest::mode));
//     }
//   };
//
// Reading: an object whose members set the fields of the same key (unknown
// keys skipped; a missing std::optional field stays unset, any other missing
// field is an error naming it); or, when the type declares
// `static constexpr bool json_array_form = true`, an array of exactly its
// fields in order. Types are exact: no "true" for a bool, no 443.0 for an
// integer. Writing: an object with the fields in declared order, unset
// optionals as null.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_reader.h"
#include "base/json_value.h"
#include "base/result.h"

namespace sorvanelle {

// Ties a key to a pointer to member. The key is a view, so the characters behind it must outlive
// the field, as those of a string literal do.
template <typename Record, typename Member>
struct JsonField {
  std::string_view key;
  Member Record::*member;
};

template <typename Record, typename Member>
constexpr JsonField<Record, Member> json_field(std::string_view key, Member Record::*member) {
  return {key, member};
}

// Tests only that both names exist; a type that has them is handled by the record codec at the
// end.
template <typename T>
concept JsonRecord = requires {
  T::json_fields();
  T::json_name;
};

namespace json_detail {

// How a value that did not fit is named in messages: "string \"true\"",
// "integer `5`", "floating point `443.0`", "sequence", "map".
std::string describe(const JsonValue& value);
JsonError invalid_type(const JsonValue& value, std::string_view expected);
JsonError invalid_value(const JsonValue& value, std::string_view expected);
JsonError invalid_length(const JsonValue& value, std::size_t length, std::string_view expected);
JsonError missing_field(const JsonValue& record, std::string_view key);
nlohmann::ordered_json to_ordered_json(const JsonValue& value);

// Tells the record codec which fields may be missing from an object.
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The inner requires lets a record leave json_array_form out altogether; naming it directly would
// not compile for such a type.
template <typename T>
constexpr bool array_form_allowed() {
  if constexpr (requires { T::json_array_form; }) {
    return T::json_array_form;
  } else {
    return false;
  }
}

// Builds the name from signedness and width: std::uint16_t gives "u16", std::int64_t gives "i64".
template <typename T>
std::string integer_name() {
  return std::string(std::is_signed_v<T> ? "i" : "u") + std::to_string(sizeof(T) * 8);
}

}  // namespace json_detail

// Left without a definition, so using a type that no specialization covers fails at compile time.
template <typename T>
struct JsonCodec;

template <typename T>
Result<T, JsonError> from_json(const JsonValue& value) {
  return JsonCodec<T>::decode(value);
}

template <typename T>
nlohmann::ordered_json to_json(const T& value) {
  return JsonCodec<T>::encode(value);
}

// Parses `text` strictly and reads it as a T.
template <typename T>
Result<T, JsonError> parse_as(std::string_view text) {
  // Syntax errors and type errors both come back as JsonError, so a caller handles the two alike.
  auto value = parse_json(text);
  if (!value) return fail(std::move(value).error());
  return from_json<T>(*value);
}

template <>
struct JsonCodec<bool> {
  static Result<bool, JsonError> decode(const JsonValue& v) {
    if (v.kind != JsonValue::Kind::Bool) return fail(json_detail::invalid_type(v, "a boolean"));
    return v.boolean;
  }
  static nlohmann::ordered_json encode(bool b) { return b; }
};

template <>
struct JsonCodec<std::string> {
  static Result<std::string, JsonError> decode(const JsonValue& v) {
    if (v.kind != JsonValue::Kind::String) return fail(json_detail::invalid_type(v, "a string"));
    return v.text;
  }
  static nlohmann::ordered_json encode(const std::string& s) { return s; }
};

// bool is an integral type in C++ and is excluded here, so that numbers and booleans stay apart.
template <typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct JsonCodec<T> {
  static Result<T, JsonError> decode(const JsonValue& v) {
    using Limits = std::numeric_limits<T>;
    if (v.kind == JsonValue::Kind::Integer) {
      const std::int64_t n = v.integer;
      // The sign is tested before the cast to unsigned: for a 64-bit unsigned T, -1 would
      // otherwise become 18446744073709551615 and pass as the maximum. As an example, 70000 for a
      // std::uint16_t exceeds 65535 and is reported as "invalid value: integer `70000`, expected
      // u16".
      const bool fits = std::is_signed_v<T>
                            ? (n >= static_cast<std::int64_t>(Limits::min()) &&
                               n <= static_cast<std::int64_t>(Limits::max()))
                            : (n >= 0 && static_cast<std::uint64_t>(n) <=
                                             static_cast<std::uint64_t>(Limits::max()));
      if (!fits) return fail(json_detail::invalid_value(v, json_detail::integer_name<T>()));
      return static_cast<T>(n);
    }
    if (v.kind == JsonValue::Kind::Unsigned) {
      // The reader uses Unsigned only above INT64_MAX, so no signed T can hold such a value.
      if (std::is_signed_v<T> || v.unsigned_ > static_cast<std::uint64_t>(Limits::max())) {
        return fail(json_detail::invalid_value(v, json_detail::integer_name<T>()));
      }
      return static_cast<T>(v.unsigned_);
    }
    return fail(json_detail::invalid_type(v, json_detail::integer_name<T>()));
  }
  static nlohmann::ordered_json encode(T n) { return n; }
};

template <>
struct JsonCodec<double> {
  static Result<double, JsonError> decode(const JsonValue& v) {
    switch (v.kind) {
      // Whole numbers are accepted as well: 5 reads as 5.0. Beyond 2^53 the cast may round, so
      // 9007199254740993 becomes 9007199254740992.
      case JsonValue::Kind::Integer:
        return static_cast<double>(v.integer);
      case JsonValue::Kind::Unsigned:
        return static_cast<double>(v.unsigned_);
      case JsonValue::Kind::Float:
        // A number beyond the range of a double is read as infinite.
        if (!std::isfinite(v.floating)) return fail(json_detail::invalid_value(v, "f64"));
        return v.floating;
      default:
        return fail(json_detail::invalid_type(v, "f64"));
    }
  }
  static nlohmann::ordered_json encode(double d) { return d; }
};

template <typename T>
struct JsonCodec<std::optional<T>> {
  static Result<std::optional<T>, JsonError> decode(const JsonValue& v) {
    // Null is taken here, before the inner codec, which might refuse it. Any other value must fit
    // T, and the error then names T's expectation as if the field were not optional.
    if (v.is_null()) return std::optional<T>();
    auto inner = JsonCodec<T>::decode(v);
    if (!inner) return fail(std::move(inner).error());
    return std::optional<T>(std::move(*inner));
  }
  static nlohmann::ordered_json encode(const std::optional<T>& o) {
    if (!o) return nullptr;
    return JsonCodec<T>::encode(*o);
  }
};

template <typename T>
struct JsonCodec<std::vector<T>> {
  static Result<std::vector<T>, JsonError> decode(const JsonValue& v) {
    if (v.kind != JsonValue::Kind::Array) return fail(json_detail::invalid_type(v, "a sequence"));
    std::vector<T> out;
    out.reserve(v.items.size());
    for (const auto& item : v.items) {
      auto element = JsonCodec<T>::decode(item);
      // One bad element fails the whole list; the error carries that element's position but not
      // its index.
      if (!element) return fail(std::move(element).error());
      out.push_back(std::move(*element));
    }
    return out;
  }
  static nlohmann::ordered_json encode(const std::vector<T>& list) {
    auto out = nlohmann::ordered_json::array();
    for (const auto& item : list) out.push_back(JsonCodec<T>::encode(item));
    return out;
  }
};

// Free-form values pass through unchanged.
template <>
struct JsonCodec<JsonValue> {
  static Result<JsonValue, JsonError> decode(const JsonValue& v) { return v; }
  static nlohmann::ordered_json encode(const JsonValue& v) {
    return json_detail::to_ordered_json(v);
  }
};

// Unlike a JsonValue field, this one does not keep the text of a float: 1.50 is held as the double
// 1.5.
template <>
struct JsonCodec<nlohmann::ordered_json> {
  static Result<nlohmann::ordered_json, JsonError> decode(const JsonValue& v) {
    return json_detail::to_ordered_json(v);
  }
  static nlohmann::ordered_json encode(const nlohmann::ordered_json& v) { return v; }
};

template <JsonRecord T>
struct JsonCodec<T> {
  // Declared order matters: it is the order of the written members, of the array form and of the
  // `seen` flags.
  static constexpr auto fields = T::json_fields();
  static constexpr std::size_t kFieldCount = std::tuple_size_v<decltype(fields)>;

  static Result<T, JsonError> decode(const JsonValue& v) {
    if (v.kind == JsonValue::Kind::Object) return decode_object(v);
    if (json_detail::array_form_allowed<T>() && v.kind == JsonValue::Kind::Array) {
      return decode_array(v);
    }
    return fail(json_detail::invalid_type(v, "struct " + std::string(T::json_name)));
  }

  static nlohmann::ordered_json encode(const T& record) {
    auto out = nlohmann::ordered_json::object();
    std::apply(
        [&](const auto&... field) {
          ((out[std::string(field.key)] = to_json(record.*(field.member))), ...);
        },
        fields);
    return out;
  }

 private:
  // Writes the member only on success. On failure it fills `error`, which the callers test instead
  // of the returned bool, and they then drop the partly filled record.
  template <typename Field>
  static bool decode_into(T& out, const Field& field, const JsonValue& value,
                          std::optional<JsonError>& error) {
    using Member = std::remove_cvref_t<decltype(out.*(field.member))>;
    auto decoded = JsonCodec<Member>::decode(value);
    if (!decoded) {
      error = std::move(decoded).error();
      return false;
    }
    out.*(field.member) = std::move(*decoded);
    return true;
  }

  static Result<T, JsonError> decode_object(const JsonValue& v) {
    // Value-initialized, so T must be default constructible and an optional field that is never
    // matched stays unset.
    T out{};
    // One flag for each field, by its place in `fields`. Presence has to be tracked apart from the
    // value, since an empty string or a zero may have been sent on purpose.
    std::array<bool, kFieldCount> seen{};
    std::optional<JsonError> error;
    for (const auto& member : v.members) {
      const std::string& key = member.first;
      const JsonValue& value = member.second;
      std::size_t index = 0;
      bool matched = false;
      // Compares the key with the fields in turn. `matched` lets only the first field with that
      // key take the value, while `index` advances for each field to stay in step with `seen`:
      // with fields url and mode, the key "mode" sets seen[1]. A key that matches nothing changes
      // nothing.
      std::apply(
          [&](const auto&... field) {
            (((!matched && key == field.key)
                  ? (matched = true, seen[index] = true, decode_into(out, field, value, error))
                  : false,
              ++index),
             ...);
          },
          fields);
      // Leaving here reports the first bad value in document order, ahead of any missing field.
      if (error) return fail(std::move(*error));
    }
    std::size_t index = 0;
    // Reports the first absent field in declared order. A member present as null has its flag set,
    // so it is never called missing; the field's codec has already accepted or refused it.
    std::apply(
        [&](const auto&... field) {
          (([&] {
             using Member = std::remove_cvref_t<decltype(out.*(field.member))>;
             if (!error && !seen[index] && !json_detail::IsOptional<Member>::value) {
               error = json_detail::missing_field(v, field.key);
             }
             ++index;
           }()),
           ...);
        },
        fields);
    if (error) return fail(std::move(*error));
    return out;
  }

  static Result<T, JsonError> decode_array(const JsonValue& v) {
    // Optional fields count too: in the array form an unset one must be written as null, not left
    // out. The check also keeps items[index] below in range.
    if (v.items.size() != kFieldCount) {
      return fail(json_detail::invalid_length(v, v.items.size(),
                                              "struct " + std::string(T::json_name) + " with " +
                                                  std::to_string(kFieldCount) +
                                                  (kFieldCount == 1 ? " element" : " elements")));
    }
    T out{};
    std::optional<JsonError> error;
    std::size_t index = 0;
    // The comma fold visits the fields from left to right, so item 0 goes to the first declared
    // field. After an error the remaining fields are skipped, which keeps the first error from
    // being overwritten.
    std::apply(
        [&](const auto&... field) {
          ((!error ? (decode_into(out, field, v.items[index], error), ++index) : index), ...);
        },
        fields);
    if (error) return fail(std::move(*error));
    return out;
  }
};

}  // namespace sorvanelle
