#include "platform/file_dialog.h"

#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

#include <utility>

#include "platform/win32/wide_text.h"

namespace sorvanelle::platform {
namespace {

// The dialogs are COM objects that need a single-threaded apartment on the
// thread that shows them. A pool thread may already be in one (S_FALSE, which
// still has to be balanced) or in the multithreaded one (RPC_E_CHANGED_MODE:
// no dialog then, and nothing to undo).
class ComApartment {
 public:
  ComApartment()
      : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  bool entered() const { return SUCCEEDED(result_); }

 private:
  HRESULT result_;
};

// Holds one reference to a COM object; released before the apartment ends.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (object_ != nullptr) object_->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T** out() { return &object_; }
  void** out_void() { return reinterpret_cast<void**>(&object_); }

 private:
  T* object_ = nullptr;
};

// The dialog keeps pointers into this storage until it closes.
struct FilterSpecs {
  std::vector<std::wstring> names;
  std::vector<std::wstring> patterns;
  std::vector<COMDLG_FILTERSPEC> specs;

  explicit FilterSpecs(const std::vector<FileTypeFilter>& filters) {
    for (const auto& filter : filters) {
      std::wstring pattern;
      for (const auto& extension : filter.extensions) {
        if (!pattern.empty()) pattern += L';';
        pattern += L"*." + win32::to_wide(extension);
      }
      names.push_back(win32::to_wide(filter.name));
      patterns.push_back(std::move(pattern));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      specs.push_back(COMDLG_FILTERSPEC{names[i].c_str(), patterns[i].c_str()});
    }
  }
};

bool prepare(IFileDialog& dialog, const FilterSpecs& filters, FILEOPENDIALOGOPTIONS extra) {
  FILEOPENDIALOGOPTIONS options = 0;
  if (FAILED(dialog.GetOptions(&options))) return false;
  // Only real files: a shell item without a file-system path has no answer.
  if (FAILED(dialog.SetOptions(options | FOS_FORCEFILESYSTEM | extra))) return false;
  if (!filters.specs.empty()) {
    if (FAILED(
            dialog.SetFileTypes(static_cast<UINT>(filters.specs.size()), filters.specs.data()))) {
      return false;
    }
  }
  return true;
}

// Shows the dialog without an owner window; the chosen path, or none when the
// user cancelled or anything failed.
std::optional<std::filesystem::path> show(IFileDialog& dialog) {
  if (FAILED(dialog.Show(nullptr))) return std::nullopt;
  ComRef<IShellItem> item;
  if (FAILED(dialog.GetResult(item.out())) || item.get() == nullptr) return std::nullopt;
  PWSTR path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) {
    return std::nullopt;
  }
  // Kept as UTF-16: the caller decides how a path that is not valid Unicode is shown.
  std::filesystem::path chosen{std::wstring(path)};
  CoTaskMemFree(path);
  return chosen;
}

}  // namespace

std::optional<std::filesystem::path> pick_open_file(const std::vector<FileTypeFilter>& filters) {
  ComApartment apartment;
  if (!apartment.entered()) return std::nullopt;
  ComRef<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFileOpenDialog, dialog.out_void()))) {
    return std::nullopt;
  }
  const FilterSpecs specs(filters);
  if (!prepare(*dialog.get(), specs, FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST)) return std::nullopt;
  return show(*dialog.get());
}

std::optional<std::filesystem::path> pick_save_file(const std::vector<FileTypeFilter>& filters,
                                                    std::string_view default_name) {
  ComApartment apartment;
  if (!apartment.entered()) return std::nullopt;
  ComRef<IFileSaveDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFileSaveDialog, dialog.out_void()))) {
    return std::nullopt;
  }
  const FilterSpecs specs(filters);
  if (!prepare(*dialog.get(), specs, FOS_OVERWRITEPROMPT)) return std::nullopt;
  // A name typed without an extension gets the first filter's.
  if (!filters.empty() && !filters.front().extensions.empty()) {
    const std::wstring extension = win32::to_wide(filters.front().extensions.front());
    if (FAILED(dialog->SetDefaultExtension(extension.c_str()))) return std::nullopt;
  }
  if (!default_name.empty()) {
    const std::wstring name = win32::to_wide(default_name);
    if (FAILED(dialog->SetFileName(name.c_str()))) return std::nullopt;
  }
  return show(*dialog.get());
}

}  // namespace sorvanelle::platform
