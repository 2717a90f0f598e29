#include "subscription/host_name_dedupe.h"

#include <string>
#include <unordered_map>

#include "base/utf8.h"

namespace sorvanelle {
namespace {

// "B" for the second host, "C" for the third; past "Z" the characters that
// follow in Unicode order, and "Z" where that is no character at all.
char32_t duplicate_mark(std::size_t earlier) {
  const std::size_t code = 65 + earlier;
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return U'Z';
  return static_cast<char32_t>(code);
}

}  // namespace

std::vector<HostSnapshot> dedupe_host_names(std::vector<HostSnapshot> hosts) {
  std::unordered_map<std::string, std::size_t> seen;
  seen.reserve(hosts.size());
  bool selected = false;
  for (HostSnapshot& host : hosts) {
    std::size_t& earlier = seen[host.group + ":" + host.name];
    if (earlier > 0) {
      host.name += " \xC2\xB7 ";
      append_utf8(host.name, duplicate_mark(earlier));
    }
    ++earlier;
    host.selected = !selected && host.online && !host.disabled;
    if (host.selected) selected = true;
  }
  return hosts;
}

}  // namespace sorvanelle
