#pragma once
// A kernel handle that is closed when it goes out of scope. Held as void*
// (what HANDLE is) so this header needs no OS header of its own.

#include <utility>

namespace sorvanelle::platform::win32 {

class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(void* handle) : handle_(handle) {}
  ~OwnedHandle() { reset(); }
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  // CreateFileW reports failure as INVALID_HANDLE_VALUE, most others as null.
  bool valid() const;
  void* get() const { return handle_; }
  void** receive() {
    reset();
    return &handle_;
  }
  void reset();

 private:
  void* handle_ = nullptr;
};

}  // namespace sorvanelle::platform::win32
