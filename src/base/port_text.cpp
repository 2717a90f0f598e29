#include "base/port_text.h"

namespace sorvanelle {

std::optional<std::uint16_t> parse_port_text(std::string_view text, LeadingPlus plus) {
  if (plus == LeadingPlus::Allowed && !text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t port = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
    if (port > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(port);
}

}  // namespace sorvanelle
