#include "shell/tray_images.h"

#include <gtest/gtest.h>

namespace sorvanelle::shell {
namespace {

struct Pixel {
  int r, g, b, a;
};

Pixel at(const RgbaImage& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
}

TEST(TrayImages, BothDecodeTo32By32Rgba) {
  for (app::TrayImage which : {app::TrayImage::Idle, app::TrayImage::Connected}) {
    auto image = decode_tray_image(which);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 32);
    EXPECT_EQ(image->height, 32);
    EXPECT_EQ(image->pixels.size(), 4096u);
    // Curved corners on a transparent background; an opaque tile inside.
    EXPECT_EQ(at(*image, 0, 0).a, 0);
    EXPECT_EQ(at(*image, 16, 3).a, 255);
  }
}

TEST(TrayImages, ConnectedIsTheIdleEmblemWithAGreenDotInTheLowerRightCorner) {
  auto idle = decode_tray_image(app::TrayImage::Idle);
  auto connected = decode_tray_image(app::TrayImage::Connected);
  ASSERT_TRUE(idle && connected);
  const Pixel dot = at(*connected, 25, 25);
  EXPECT_EQ(dot.r, 0x10);
  EXPECT_EQ(dot.g, 0xB9);
  EXPECT_EQ(dot.b, 0x81);
  EXPECT_EQ(dot.a, 255);
  EXPECT_LT(at(*idle, 25, 25).g, 0x80);  // navy where the dot is not
  // Outside the dot's square (pixels 20 to 30) the pictures are the same.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (x >= 20 && y >= 20) continue;
      const Pixel a = at(*idle, x, y);
      const Pixel b = at(*connected, x, y);
      ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace sorvanelle::shell
