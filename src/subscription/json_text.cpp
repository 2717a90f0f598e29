#include "subscription/json_text.h"

#include "base/json_writer.h"

namespace sorvanelle {

std::string compact_sorted_json(const JsonValue& value) {
  return to_compact_text(value, JsonMemberOrder::ByKey);
}

}  // namespace sorvanelle
