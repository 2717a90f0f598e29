#include "platform/win32/owned_handle.h"

#include <windows.h>

namespace sorvanelle::platform::win32 {

bool OwnedHandle::valid() const {
  return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
}

void OwnedHandle::reset() {
  if (valid()) CloseHandle(handle_);
  handle_ = nullptr;
}

}  // namespace sorvanelle::platform::win32
