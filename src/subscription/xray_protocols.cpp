#include "subscription/xray_protocols.h"

#include <algorithm>
#include <array>

namespace sorvanelle {

bool is_known_xray_protocol(std::string_view protocol) {
  static constexpr std::array<std::string_view, 7> kProtocols = {
      "vless", "trojan", "shadowsocks", "vmess", "hysteria", "hysteria2", "tuic"};
  return std::ranges::find(kProtocols, protocol) != kProtocols.end();
}

}  // namespace sorvanelle
