#include "subscription/host_kind.h"

#include "base/text_case.h"

namespace sorvanelle {

std::string classify_host_kind(std::string_view text) {
  const std::string upper = to_upper_unicode(text);
  if (upper.find("SMART") != std::string::npos) return "smart";
  if (upper.find("AUTO") != std::string::npos) return "auto";
  if (upper.find("БС") != std::string::npos || upper.find("BS") != std::string::npos) {
    return "whitelist";
  }
  return "single";
}

std::optional<std::string> host_kind_description(std::string_view kind) {
  if (kind == "smart") return "Smart balancing host";
  if (kind == "auto") return "Automatic host group";
  if (kind == "whitelist") return "Whitelist route group";
  if (kind == "external") return "External whitelist host";
  return std::nullopt;
}

}  // namespace sorvanelle
