#include "subscription/ip_address_text.h"

#include <cstddef>

namespace sorvanelle {
namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Counts the 16-bit groups of one side of "::" ("" has none); -1 when it is
// malformed. A dotted IPv4 tail is two groups and only allowed at the end.
int count_groups(std::string_view side, bool tail_may_be_ipv4) {
  if (side.empty()) return 0;
  int groups = 0;
  while (true) {
    const std::size_t colon = side.find(':');
    const std::string_view group = side.substr(0, colon);
    if (colon == std::string_view::npos && tail_may_be_ipv4 &&
        group.find('.') != std::string_view::npos) {
      return is_ipv4_text(group) ? groups + 2 : -1;
    }
    if (group.empty() || group.size() > 4) return -1;
    for (const char c : group) {
      if (!is_hex(c)) return -1;
    }
    ++groups;
    if (colon == std::string_view::npos) return groups;
    side.remove_prefix(colon + 1);
  }
}

}  // namespace

bool is_ipv4_text(std::string_view text) {
  int parts = 0;
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
    int value = 0;
    for (const char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255 || ++parts > 4) return false;
    if (dot == std::string_view::npos) return parts == 4;
    text.remove_prefix(dot + 1);
  }
}

bool is_ipv6_text(std::string_view text) {
  const std::size_t gap = text.find("::");
  if (gap == std::string_view::npos) return count_groups(text, true) == 8;
  const std::string_view head = text.substr(0, gap);
  const std::string_view tail = text.substr(gap + 2);
  if (tail.find("::") != std::string_view::npos) return false;
  const int head_groups = count_groups(head, false);
  const int tail_groups = count_groups(tail, true);
  // "::" stands for at least one group.
  return head_groups >= 0 && tail_groups >= 0 && head_groups + tail_groups <= 7;
}

bool is_ip_address_text(std::string_view text) {
  return is_ipv4_text(text) || is_ipv6_text(text);
}

}  // namespace sorvanelle
