#include "log.h"

#include <cstdio>
#include <string>

namespace stand_in_core {
namespace {

void write_line(std::FILE* stream, std::string_view text) {
  std::string line(text);
  line += '\n';
  // A reader that went away (the parent died) must not end the core: the
  // write just fails.
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

}  // namespace

void log_line(std::string_view text) {
  write_line(stdout, text);
}

void error_line(std::string_view text) {
  write_line(stderr, text);
}

}  // namespace stand_in_core
