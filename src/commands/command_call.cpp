#include "commands/command_call.h"

#include <nlohmann/json.hpp>

namespace sorvanelle {

void Responder::resolve(const nlohmann::ordered_json& value) {
  if (!sink_) return;
  // A text in the record that is not UTF-8 (a system message in a legacy
  // code page, a name from outside) is replaced rather than costing the
  // caller the whole answer.
  std::string text;
  try {
    text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const nlohmann::json::exception& e) {
    reject(e.what());
    return;
  }
  auto sink = std::move(sink_);
  sink_ = nullptr;
  sink(true, std::move(text));
}

void Responder::resolve_text(std::string compact_json) {
  if (!sink_) return;
  auto sink = std::move(sink_);
  sink_ = nullptr;
  sink(true, std::move(compact_json));
}

void Responder::reject(std::string_view error_text) {
  if (!sink_) return;
  auto sink = std::move(sink_);
  sink_ = nullptr;
  // The error text is ours or a system's; a system text that is not UTF-8 must
  // still reach the page, so replace rather than fail.
  sink(false, nlohmann::json(std::string(error_text))
                  .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace sorvanelle
