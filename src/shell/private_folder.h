#pragma once
// A folder only this user can enter, made for files that other programs must
// be given by name (the tray images). Its name is not predictable and it is
// created with mode 0700, so no other user can put or swap a file in it.

#include <filesystem>
#include <string>

#include "base/result.h"

namespace sorvanelle::shell {

class PrivateFolder {
 public:
  // Under $XDG_RUNTIME_DIR when it is an absolute folder of ours that only we
  // can enter, else under the temporary folder.
  static Result<PrivateFolder, std::string> create(std::string_view prefix);

  PrivateFolder(PrivateFolder&& other) noexcept;
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  PrivateFolder(const PrivateFolder&) = delete;
  ~PrivateFolder();  // removes the folder and what is in it

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace sorvanelle::shell
