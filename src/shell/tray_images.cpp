#include "shell/tray_images.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "tray_images.inc"

namespace sorvanelle::shell {
namespace {

struct PngBytes {
  const unsigned char* data;
  std::size_t size;
};

PngBytes png_bytes(app::TrayImage image) {
  switch (image) {
    case app::TrayImage::Idle:
      return {kTrayIdlePng, sizeof kTrayIdlePng};
    case app::TrayImage::Connected:
      return {kTrayConnectedPng, sizeof kTrayConnectedPng};
  }
  return {kTrayIdlePng, sizeof kTrayIdlePng};
}

std::string take_error(GError* error) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : "unknown";
  if (error != nullptr) g_error_free(error);
  return text;
}

}  // namespace

Result<RgbaImage, std::string> decode_tray_image(app::TrayImage image) {
  const PngBytes png = png_bytes(image);
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return fail(std::string("no PNG decoder"));
  GError* error = nullptr;
  if (!gdk_pixbuf_loader_write(loader, png.data, png.size, &error) ||
      !gdk_pixbuf_loader_close(loader, &error)) {
    g_object_unref(loader);
    return fail(take_error(error));
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  if (pixbuf == nullptr || gdk_pixbuf_get_width(pixbuf) != 32 ||
      gdk_pixbuf_get_height(pixbuf) != 32 || !gdk_pixbuf_get_has_alpha(pixbuf) ||
      gdk_pixbuf_get_n_channels(pixbuf) != 4 || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
    g_object_unref(loader);
    return fail(std::string("not a 32x32 RGBA image"));
  }
  RgbaImage decoded{32, 32, {}};
  decoded.pixels.reserve(32 * 32 * 4);
  const guchar* rows = gdk_pixbuf_read_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < 32; ++y) {
    const guchar* row = rows + static_cast<std::ptrdiff_t>(y) * stride;
    decoded.pixels.insert(decoded.pixels.end(), row, row + 32 * 4);
  }
  g_object_unref(loader);
  return decoded;
}

}  // namespace sorvanelle::shell
