#pragma once
// The pictures the program carries: the tray's two state images (the PNGs
// of icons/, inside the program) and the window's icon (the program's icon
// resource).

#include <windows.h>

#include "app/shell.h"

namespace sorvanelle::shell::win32 {

// A new icon of 32x32 from the carried PNG, or null when it cannot be
// decoded. The caller destroys it.
HICON tray_image_icon(app::TrayImage image);

// The program's own icon; the idle tray image when the resource is missing.
HICON load_window_icon(HINSTANCE instance);

// The id of the icon resource in sorvanelle.rc.
inline constexpr int kProgramIconResource = 1;

}  // namespace sorvanelle::shell::win32
