#pragma once
// The system's own message text for an error code, as the errors of this layer
// carry it. Trailing line breaks, spaces and the final full stop are dropped so
// the text can be embedded in a longer message.

#include <cstdint>
#include <string>

namespace sorvanelle::platform::win32 {

// A GetLastError() or LSTATUS code.
std::string system_error_text(std::uint32_t code);

// An HRESULT, as the shell and COM functions return it.
std::string hresult_text(std::int32_t hr);

// An NTSTATUS, as the BCrypt functions return it.
std::string ntstatus_text(std::int32_t status);

}  // namespace sorvanelle::platform::win32
