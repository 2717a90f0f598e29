#pragma once
// The page files inside the desktop program, Brotli-compressed at build time
// from ui/dist (cmake/EmbedPage.cmake). They stay compressed in the
// executable and are decoded whole on each request: WebKit does not decode
// Content-Encoding: br from a custom scheme.

#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace sorvanelle::page {

struct EmbeddedPageBytes {
  std::string_view path;    // as requested: "/index.html", "/assets/..."
  std::string_view brotli;  // the compressed file
};

// Every embedded file, in the order of the application context's table.
std::span<const EmbeddedPageBytes> embedded_page_bytes();

// The decoded bytes of one embedded file, or the decoder's error text; a path
// that is not embedded is an error too.
Result<std::string, std::string> decode_embedded_file(std::string_view path);

}  // namespace sorvanelle::page
