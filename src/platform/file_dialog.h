#pragma once
// The system's file dialogs, shown without an owner window. Each call runs on
// the calling thread and blocks until the user answers.
//
// The POSIX build has no dialog of its own: it answers the path named by the
// environment variable SORVANELLE_FILE_DIALOG_ANSWER (the test stand-in of a
// user who picks that file), and none when it is unset or empty.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvanelle::platform {

struct FileTypeFilter {
  std::string name;                     // shown to the user, e.g. "Executable"
  std::vector<std::string> extensions;  // without the dot, e.g. {"exe"}
};

// One existing file; none when cancelled or when no dialog can be shown.
std::optional<std::filesystem::path> pick_open_file(const std::vector<FileTypeFilter>& filters);

// Where to save; none when cancelled or when no dialog can be shown.
std::optional<std::filesystem::path> pick_save_file(const std::vector<FileTypeFilter>& filters,
                                                    std::string_view default_name);

}  // namespace sorvanelle::platform
