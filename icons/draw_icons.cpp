// Draws the application's icons: the idle emblem at 32, 128 and 256 pixels,
// the connected tray image at 32 pixels, and icon.ico holding the idle sizes.
// The PNGs are committed; run this again only when the picture changes:
//
//   g++ -std=c++20 icons/draw_icons.cpp $(pkg-config --cflags --libs cairo) -o /tmp/draw-icons
//   /tmp/draw-icons icons
//
// Everything is drawn on a 32-unit grid and scaled, so each size is the same
// picture.

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void rounded_square(cairo_t* cr, double x, double y, double size, double radius) {
  const double pi = 3.14159265358979323846;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + size - radius, y + radius, radius, -pi / 2, 0);
  cairo_arc(cr, x + size - radius, y + size - radius, radius, 0, pi / 2);
  cairo_arc(cr, x + radius, y + size - radius, radius, pi / 2, pi);
  cairo_arc(cr, x + radius, y + radius, radius, pi, 3 * pi / 2);
  cairo_close_path(cr);
}

void shield(cairo_t* cr) {
  cairo_move_to(cr, 16, 5.5);
  cairo_curve_to(cr, 19.5, 7.5, 22.5, 8, 24.5, 8);
  cairo_curve_to(cr, 24.5, 16.5, 22, 22.5, 16, 26.5);
  cairo_curve_to(cr, 10, 22.5, 7.5, 16.5, 7.5, 8);
  cairo_curve_to(cr, 9.5, 8, 12.5, 7.5, 16, 5.5);
  cairo_close_path(cr);
}

void draw_emblem(cairo_t* cr) {
  // Navy tile.
  rounded_square(cr, 1, 1, 30, 7);
  cairo_pattern_t* tile = cairo_pattern_create_linear(0, 1, 0, 31);
  cairo_pattern_add_color_stop_rgb(tile, 0, 0x1b / 255.0, 0x2a / 255.0, 0x4a / 255.0);
  cairo_pattern_add_color_stop_rgb(tile, 1, 0x0b / 255.0, 0x13 / 255.0, 0x2b / 255.0);
  cairo_set_source(cr, tile);
  cairo_fill(cr);
  cairo_pattern_destroy(tile);

  // Metallic shield outline: a light-to-grey gradient stroke.
  shield(cr);
  cairo_pattern_t* metal = cairo_pattern_create_linear(8, 5, 24, 27);
  cairo_pattern_add_color_stop_rgb(metal, 0, 0.96, 0.97, 0.99);
  cairo_pattern_add_color_stop_rgb(metal, 0.5, 0.70, 0.75, 0.82);
  cairo_pattern_add_color_stop_rgb(metal, 1, 0.88, 0.90, 0.94);
  cairo_set_source(cr, metal);
  cairo_set_line_width(cr, 1.8);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);

  // The emblem inside: a keyhole, the product's sign of a guarded way through.
  const double pi = 3.14159265358979323846;
  cairo_arc(cr, 16, 13.5, 2.6, 0, 2 * pi);
  cairo_fill(cr);
  cairo_move_to(cr, 14.9, 14.5);
  cairo_line_to(cr, 17.1, 14.5);
  cairo_line_to(cr, 18, 20.5);
  cairo_line_to(cr, 14, 20.5);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_pattern_destroy(metal);
}

// The connected mark: a green dot with a thin dark ring over the lower right
// corner of the tile, covering pixels 20 to 30 in both directions.
void draw_connected_dot(cairo_t* cr) {
  const double pi = 3.14159265358979323846;
  cairo_arc(cr, 25.5, 25.5, 5.5, 0, 2 * pi);
  cairo_set_source_rgb(cr, 0x0b / 255.0, 0x13 / 255.0, 0x2b / 255.0);
  cairo_fill(cr);
  cairo_arc(cr, 25.5, 25.5, 4.4, 0, 2 * pi);
  cairo_set_source_rgb(cr, 0x10 / 255.0, 0xb9 / 255.0, 0x81 / 255.0);
  cairo_fill(cr);
}

bool draw(const std::string& path, int size, bool connected) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, size / 32.0, size / 32.0);
  draw_emblem(cr);
  if (connected) draw_connected_dot(cr);
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}

void put16(std::vector<unsigned char>& out, unsigned value) {
  out.push_back(value & 0xff);
  out.push_back((value >> 8) & 0xff);
}

void put32(std::vector<unsigned char>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back((value >> shift) & 0xff);
}

// An .ico whose entries are PNG files (accepted since Windows Vista).
bool write_ico(const std::string& path, const std::vector<std::pair<int, std::string>>& pngs) {
  std::vector<std::vector<unsigned char>> images;
  for (const auto& [size, file] : pngs) {
    std::ifstream in(file, std::ios::binary);
    images.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (images.back().empty()) return false;
  }
  std::vector<unsigned char> out;
  put16(out, 0);
  put16(out, 1);  // icon
  put16(out, static_cast<unsigned>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = pngs[i].first;
    out.push_back(size >= 256 ? 0 : size);  // 0 stands for 256
    out.push_back(size >= 256 ? 0 : size);
    out.push_back(0);
    out.push_back(0);
    put16(out, 1);   // planes
    put16(out, 32);  // bits per pixel
    put32(out, static_cast<std::uint32_t>(images[i].size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw-icons <icons folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  const bool ok =
      draw(dir + "/32x32.png", 32, false) && draw(dir + "/32x32-connected.png", 32, true) &&
      draw(dir + "/128x128.png", 128, false) && draw(dir + "/128x128@2x.png", 256, false) &&
      write_ico(
          dir + "/icon.ico",
          {{32, dir + "/32x32.png"}, {128, dir + "/128x128.png"}, {256, dir + "/128x128@2x.png"}});
  return ok ? 0 : 1;
}
