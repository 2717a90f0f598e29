#include "base/path_text.h"

#include <type_traits>

#include "base/utf8.h"

namespace sorvanelle {
namespace {

using NativeChar = std::filesystem::path::value_type;

// Paths are UTF-16 (wchar_t) on Windows and bytes elsewhere. Templates, so
// that only the branch of this platform's character type is instantiated.
template <typename C>
std::string native_text(const std::basic_string<C>& native) {
  if constexpr (std::is_same_v<C, wchar_t>) {
    return utf16_to_utf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(native.data()), native.size()));
  } else {
    return decode_utf8_lossy(native);
  }
}

template <typename C>
bool native_is_unicode(const std::basic_string<C>& native) {
  if constexpr (std::is_same_v<C, wchar_t>) {
    for (std::size_t i = 0; i < native.size(); ++i) {
      const auto c = static_cast<char16_t>(native[i]);
      if (c >= 0xD800 && c <= 0xDBFF) {
        const bool paired = i + 1 < native.size() &&
                            static_cast<char16_t>(native[i + 1]) >= 0xDC00 &&
                            static_cast<char16_t>(native[i + 1]) <= 0xDFFF;
        if (!paired) return false;
        ++i;
      } else if (c >= 0xDC00 && c <= 0xDFFF) {
        return false;
      }
    }
    return true;
  } else {
    return is_valid_utf8(native);
  }
}

template <typename C>
std::basic_string<C> native_from_text(std::string_view text) {
  if constexpr (std::is_same_v<C, wchar_t>) {
    const std::u16string wide = utf8_to_utf16(text);
    return std::basic_string<C>(reinterpret_cast<const C*>(wide.data()), wide.size());
  } else {
    return decode_utf8_lossy(text);
  }
}

}  // namespace

std::string path_text(const std::filesystem::path& path) {
  return native_text(path.native());
}

std::optional<std::string> path_text_exact(const std::filesystem::path& path) {
  if (!native_is_unicode(path.native())) return std::nullopt;
  return native_text(path.native());
}

std::filesystem::path path_from_text(std::string_view text) {
  return std::filesystem::path(native_from_text<NativeChar>(text));
}

}  // namespace sorvanelle
