#include "base/seconds_text.h"

namespace sorvanelle {

std::string seconds_text(std::chrono::milliseconds limit) {
  const long long ms = limit.count() < 0 ? 0 : limit.count();
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text + " s";
}

}  // namespace sorvanelle
