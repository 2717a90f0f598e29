#include "platform/read_file.h"

namespace sorvanelle::platform {

// The same on both platforms: each implements only the piecewise read.
Result<std::string, std::string> read_file(const std::filesystem::path& path) {
  std::string content;
  auto read = read_file_pieces(path, [&content](std::string_view piece) {
    content.append(piece);
    return true;
  });
  if (!read) return fail(std::move(read).error());
  return content;
}

}  // namespace sorvanelle::platform
