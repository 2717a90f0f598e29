#pragma once
// One call of a page command as the shell delivers it, and its answer channel.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json_value.h"

namespace sorvanelle {

// A payload that arrived as raw bytes instead of JSON.
struct BytesPayload {
  std::vector<unsigned char> bytes;
};

using CommandPayload = std::variant<JsonValue, BytesPayload>;

// Takes exactly one answer. The sink receives whether the call succeeded and
// the answer as compact JSON text (on failure a JSON string holding the error
// text). Answering twice is a programming error and is ignored.
class Responder {
 public:
  using Sink = std::function<void(bool ok, std::string json)>;

  explicit Responder(Sink sink) : sink_(std::move(sink)) {}
  Responder(Responder&&) = default;
  Responder& operator=(Responder&&) = default;

  // Serialises `value`, any text in it that is not UTF-8 with U+FFFD in place
  // of the bad bytes.
  void resolve(const nlohmann::ordered_json& value);
  // For an answer already written as compact JSON text by the command.
  void resolve_text(std::string compact_json);
  void reject(std::string_view error_text);
  bool answered() const { return !sink_; }

 private:
  Sink sink_;
};

struct CommandCall {
  std::string name;
  CommandPayload payload;
  std::string window_label;  // the calling window
  Responder responder;
};

}  // namespace sorvanelle
