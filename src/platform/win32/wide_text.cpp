#include "platform/win32/wide_text.h"

#include "base/utf8.h"

namespace sorvanelle::platform::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide text is UTF-16");

std::wstring to_wide(std::string_view utf8) {
  const std::u16string units = utf8_to_utf16(utf8);
  return std::wstring(units.begin(), units.end());
}

std::string from_wide(std::wstring_view wide) {
  return utf16_to_utf8(std::u16string(wide.begin(), wide.end()));
}

std::optional<std::string> from_wide_exact(std::wstring_view wide) {
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char16_t unit = static_cast<char16_t>(wide[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const bool paired = i + 1 < wide.size() && static_cast<char16_t>(wide[i + 1]) >= 0xDC00 &&
                          static_cast<char16_t>(wide[i + 1]) <= 0xDFFF;
      if (!paired) return std::nullopt;
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return std::nullopt;
    }
  }
  return from_wide(wide);
}

}  // namespace sorvanelle::platform::win32
