#include "base/path_text.h"

#include <type_traits>

#include "base/utf8.h"

namespace sorvanelle {

using NativeChar = std::filesystem::path::value_type;

std::string path_text(const std::filesystem::path& path) {
  if constexpr (std::is_same_v<NativeChar, wchar_t>) {
    const auto& wide = path.native();
    return utf16_to_utf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
  } else {
    return decode_utf8_lossy(path.native());
  }
}

std::optional<std::string> path_text_exact(const std::filesystem::path& path) {
  if constexpr (std::is_same_v<NativeChar, wchar_t>) {
    const auto& wide = path.native();
    for (std::size_t i = 0; i < wide.size(); ++i) {
      const char16_t c = static_cast<char16_t>(wide[i]);
      if (c >= 0xD800 && c <= 0xDBFF) {
        if (i + 1 < wide.size() && static_cast<char16_t>(wide[i + 1]) >= 0xDC00 &&
            static_cast<char16_t>(wide[i + 1]) <= 0xDFFF) {
          ++i;
          continue;
        }
        return std::nullopt;
      }
      if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
    }
    return path_text(path);
  } else {
    if (!is_valid_utf8(path.native())) return std::nullopt;
    return path.native();
  }
}

std::filesystem::path path_from_text(std::string_view text) {
  if constexpr (std::is_same_v<NativeChar, wchar_t>) {
    const std::u16string wide = utf8_to_utf16(text);
    return std::filesystem::path(
        std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), wide.size()));
  } else {
    return std::filesystem::path(decode_utf8_lossy(text));
  }
}

}  // namespace sorvanelle
