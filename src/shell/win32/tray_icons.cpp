#include "shell/win32/tray_icons.h"

#include "tray_images.inc"

namespace sorvanelle::shell::win32 {

HICON tray_image_icon(app::TrayImage image) {
  const bool connected = image == app::TrayImage::Connected;
  const unsigned char* png = connected ? kTrayConnectedPng : kTrayIdlePng;
  const DWORD size = connected ? sizeof(kTrayConnectedPng) : sizeof(kTrayIdlePng);
  // Icon resources may hold a PNG as they are; 0x00030000 is the icon
  // format's version.
  return CreateIconFromResourceEx(const_cast<PBYTE>(png), size, TRUE, 0x00030000, 32, 32,
                                  LR_DEFAULTCOLOR);
}

HICON load_window_icon(HINSTANCE instance) {
  auto* icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kProgramIconResource),
                                             IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  return icon != nullptr ? icon : tray_image_icon(app::TrayImage::Idle);
}

}  // namespace sorvanelle::shell::win32
