#pragma once
// The tray's two pictures (idle, and connected with the green dot), carried
// inside the program as PNG and decoded each time they are set. The idle one
// is also the window's icon.

#include <string>
#include <vector>

#include "app/shell.h"
#include "base/result.h"

namespace sorvanelle::shell {

struct RgbaImage {
  int width = 0;
  int height = 0;
  // Rows top to bottom, four bytes a pixel: red, green, blue, alpha.
  std::vector<unsigned char> pixels;
};

// A 32x32 RGBA image, or why the embedded PNG cannot be one.
Result<RgbaImage, std::string> decode_tray_image(app::TrayImage image);

}  // namespace sorvanelle::shell
