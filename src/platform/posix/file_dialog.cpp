#include "platform/file_dialog.h"

#include <stdlib.h>

namespace sorvanelle::platform {
namespace {

std::optional<std::filesystem::path> stand_in_answer() {
  const char* answer = ::getenv("SORVANELLE_FILE_DIALOG_ANSWER");
  if (answer == nullptr || *answer == '\0') return std::nullopt;
  return std::filesystem::path(answer);
}

}  // namespace

std::optional<std::filesystem::path> pick_open_file(const std::vector<FileTypeFilter>&) {
  return stand_in_answer();
}

std::optional<std::filesystem::path> pick_save_file(const std::vector<FileTypeFilter>&,
                                                    std::string_view) {
  return stand_in_answer();
}

}  // namespace sorvanelle::platform
