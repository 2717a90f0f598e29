#include "output.h"

#include <cstdio>

namespace sorvanelle::fake_tools {
namespace {

void put(std::FILE* stream, std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

}  // namespace

void put_out(std::string_view bytes) {
  put(stdout, bytes);
}
void put_err(std::string_view bytes) {
  put(stderr, bytes);
}

}  // namespace sorvanelle::fake_tools
