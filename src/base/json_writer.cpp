#include "base/json_writer.h"

#include <nlohmann/json.hpp>

namespace sorvanelle {
namespace {

Result<std::string, std::string> dump(const nlohmann::ordered_json& value, int indent) {
  try {
    return value.dump(indent);
  } catch (const nlohmann::json::exception& e) {
    return fail(std::string(e.what()));
  }
}

}  // namespace

Result<std::string, std::string> to_compact_text(const nlohmann::ordered_json& value) {
  return dump(value, -1);
}

Result<std::string, std::string> to_pretty_text(const nlohmann::ordered_json& value) {
  return dump(value, 2);
}

}  // namespace sorvanelle
