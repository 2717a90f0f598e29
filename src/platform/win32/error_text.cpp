#include "platform/error_text.h"

#include <windows.h>

#include <string.h>

#include "base/utf8.h"
#include "platform/win32/system_error_text.h"
#include "platform/win32/wide_text.h"

namespace sorvanelle::platform {

std::string error_text(const std::error_code& error) {
  // The file system functions report Win32 codes in the system category.
  if (error.category() == std::system_category()) {
    return win32::system_error_text(static_cast<std::uint32_t>(error.value()));
  }
  // errno values: the C runtime's wide text, not the code-page one.
  if (error.category() == std::generic_category()) {
    wchar_t text[256] = {};
    if (_wcserror_s(text, sizeof text / sizeof text[0], error.value()) == 0 && text[0] != L'\0') {
      return win32::from_wide(text);
    }
  }
  return decode_utf8_lossy(error.message());
}

}  // namespace sorvanelle::platform
