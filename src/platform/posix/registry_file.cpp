#include "platform/posix/registry_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <system_error>
#include <utility>

#include "base/utf8.h"
#include "platform/atomic_file.h"
#include "platform/posix/errno_text.h"
#include "platform/posix/registry_document.h"

namespace sorvanelle::platform {
namespace {

using posix::RegistryDocument;
using posix::RegistryOperation;
using posix::StoredKey;
using posix::StoredType;
using posix::StoredValue;

// The codes and texts Windows gives for the same situations, so that callers
// see one set of errors on both builds.
constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kBadDatabase = 1009;
constexpr std::uint32_t kUnsupportedType = 1630;

RegistryError not_found() {
  return {RegistryFailure::NotFound, kFileNotFound, "The system cannot find the file specified"};
}

RegistryError access_denied() {
  return {RegistryFailure::Other, kAccessDenied, "Access is denied"};
}

const char* type_name(StoredType type) {
  switch (type) {
    case StoredType::Dword:
      return "REG_DWORD";
    case StoredType::Sz:
      return "REG_SZ";
    case StoredType::ExpandSz:
      return "REG_EXPAND_SZ";
    case StoredType::MultiSz:
      return "REG_MULTI_SZ";
  }
  return "an unknown type";
}

RegistryError wrong_type(std::string_view name, StoredType found, const char* wanted) {
  return {RegistryFailure::WrongType, kUnsupportedType,
          "the registry value \"" + std::string(name) + "\" is " + type_name(found) + ", not " +
              wanted};
}

RegistryError corrupt(const std::filesystem::path& file, const std::string& what) {
  return {RegistryFailure::Other, kBadDatabase,
          "The configuration registry database is corrupt: " + file.string() + ": " + what};
}

RegistryError system_error(int error) {
  return {RegistryFailure::Other, static_cast<std::uint32_t>(error), posix::errno_text(error)};
}

std::string root_name(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::CurrentUser:
      return "HKCU";
    case RegistryRoot::LocalMachine:
      return "HKLM";
  }
  return "HKCU";
}

// Windows takes names as UTF-16 and replaces what does not convert; the stand-in
// does the same so that a name written is the name read back.
std::string full_path(RegistryRoot root, std::string_view path) {
  std::string full = root_name(root);
  if (!path.empty()) full += "\\" + decode_utf8_lossy(path);
  return full;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);  // also releases the flock
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

Result<RegistryDocument, RegistryError> load(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return RegistryDocument{};
    return fail(system_error(errno));
  }
  Fd owner(fd);
  std::string text;
  char chunk[8192];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(system_error(errno));
    }
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  auto document = posix::parse_registry_document(text);
  if (!document) return fail(corrupt(file, document.error()));
  return std::move(document).value();
}

Result<void, RegistryError> save(const std::filesystem::path& file,
                                 const RegistryDocument& document) {
  auto written = write_file_atomic(file, posix::render_registry_document(document));
  // write_file_atomic gives the text only; code 0 says no system code is known.
  if (!written) return fail(RegistryError{RegistryFailure::Other, 0, written.error()});
  return {};
}

// Readers need no lock (the file is replaced whole); writers hold this one for
// the whole read-change-write so that two of them cannot lose an update. A
// flock belongs to the open file description, so it also orders threads.
Result<Fd, RegistryError> lock_for_change(const std::filesystem::path& file) {
  if (file.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return fail(system_error(error.value()));
  }
  std::filesystem::path lock_file = file;
  lock_file += ".lock";
  Fd lock(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock.get() < 0) return fail(system_error(errno));
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return fail(system_error(errno));
  }
  return lock;
}

Result<void, RegistryError> check_failure(const RegistryDocument& document,
                                          RegistryOperation operation, std::string_view path) {
  const auto* rule = posix::find_failure(document, operation, path);
  if (rule == nullptr) return {};
  const auto kind =
      rule->code == kFileNotFound ? RegistryFailure::NotFound : RegistryFailure::Other;
  return fail(RegistryError{kind, rule->code, rule->text});
}

class FileRegistryKey final : public RegistryKey {
 public:
  FileRegistryKey(std::filesystem::path file, std::string path, RegistryAccess access)
      : file_(std::move(file)), path_(std::move(path)), access_(access) {}

  Result<std::uint32_t, RegistryError> read_dword(std::string_view name) override {
    auto value = read(name);
    if (!value) return fail(std::move(value).error());
    if (value->type != StoredType::Dword) {
      return fail(wrong_type(name, value->type, "REG_DWORD"));
    }
    return value->number;
  }

  Result<std::string, RegistryError> read_text(std::string_view name) override {
    auto value = read(name);
    if (!value) return fail(std::move(value).error());
    if (value->type == StoredType::Dword) {
      return fail(wrong_type(name, value->type, "text (REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ)"));
    }
    std::string joined;
    for (std::size_t i = 0; i < value->texts.size(); ++i) {
      if (i > 0) joined += '\n';
      joined += value->texts[i];
    }
    return joined;
  }

  Result<void, RegistryError> write_dword(std::string_view name, std::uint32_t number) override {
    return write(name, StoredValue{{}, StoredType::Dword, number, {}});
  }

  Result<void, RegistryError> write_text(std::string_view name, std::string_view text) override {
    return write(name, StoredValue{{}, StoredType::Sz, 0, {decode_utf8_lossy(text)}});
  }

  Result<void, RegistryError> delete_value(std::string_view name) override {
    return change(RegistryOperation::Delete,
                  [&](RegistryDocument& document) -> Result<void, RegistryError> {
                    StoredKey* key = posix::find_key(document, path_);
                    if (key == nullptr) return fail(not_found());
                    auto& values = key->values;
                    for (auto it = values.begin(); it != values.end(); ++it) {
                      if (posix::same_registry_name(it->name, name)) {
                        values.erase(it);
                        return {};
                      }
                    }
                    return fail(not_found());
                  });
  }

 private:
  // A handle opened for writing only may not query values, as KEY_WRITE lacks
  // KEY_QUERY_VALUE on Windows; the stand-in keeps callers honest about that.
  Result<StoredValue, RegistryError> read(std::string_view name) {
    if (access_ == RegistryAccess::Write) return fail(access_denied());
    auto document = load(file_);
    if (!document) return fail(std::move(document).error());
    if (auto failed = check_failure(*document, RegistryOperation::Read, path_); !failed) {
      return fail(std::move(failed).error());
    }
    StoredKey* key = posix::find_key(*document, path_);
    if (key == nullptr) return fail(not_found());
    StoredValue* value = posix::find_value(*key, decode_utf8_lossy(name));
    if (value == nullptr) return fail(not_found());
    return *value;
  }

  Result<void, RegistryError> write(std::string_view name, StoredValue value) {
    value.name = decode_utf8_lossy(name);
    return change(RegistryOperation::Write,
                  [&](RegistryDocument& document) -> Result<void, RegistryError> {
                    StoredKey* key = posix::find_key(document, path_);
                    if (key == nullptr) {
                      document.keys.push_back(StoredKey{path_, {}});
                      key = &document.keys.back();
                    }
                    if (StoredValue* existing = posix::find_value(*key, value.name)) {
                      value.name = existing->name;  // Windows keeps the first spelling
                      *existing = std::move(value);
                    } else {
                      key->values.push_back(std::move(value));
                    }
                    return {};
                  });
  }

  template <typename Edit>
  Result<void, RegistryError> change(RegistryOperation operation, Edit edit) {
    if (access_ == RegistryAccess::Read) return fail(access_denied());
    auto lock = lock_for_change(file_);
    if (!lock) return fail(std::move(lock).error());
    auto document = load(file_);
    if (!document) return fail(std::move(document).error());
    if (auto failed = check_failure(*document, operation, path_); !failed) return failed;
    if (auto edited = edit(*document); !edited) return edited;
    return save(file_, *document);
  }

  std::filesystem::path file_;
  std::string path_;
  RegistryAccess access_;
};

class FileRegistry final : public Registry {
 public:
  explicit FileRegistry(std::filesystem::path file) : file_(std::move(file)) {}

  Result<std::unique_ptr<RegistryKey>, RegistryError> open_key(RegistryRoot root,
                                                               std::string_view path,
                                                               RegistryAccess access) override {
    std::string full = full_path(root, path);
    auto document = load(file_);
    if (!document) return fail(std::move(document).error());
    if (auto failed = check_failure(*document, RegistryOperation::Open, full); !failed) {
      return fail(std::move(failed).error());
    }
    if (!posix::key_exists(*document, full)) return fail(not_found());
    return std::unique_ptr<RegistryKey>(
        std::make_unique<FileRegistryKey>(file_, std::move(full), access));
  }

  Result<std::unique_ptr<RegistryKey>, RegistryError> create_key(RegistryRoot root,
                                                                 std::string_view path) override {
    std::string full = full_path(root, path);
    auto lock = lock_for_change(file_);
    if (!lock) return fail(std::move(lock).error());
    auto document = load(file_);
    if (!document) return fail(std::move(document).error());
    if (auto failed = check_failure(*document, RegistryOperation::Create, full); !failed) {
      return fail(std::move(failed).error());
    }
    if (!posix::key_exists(*document, full)) {
      document->keys.push_back(StoredKey{full, {}});
      if (auto saved = save(file_, *document); !saved) return fail(std::move(saved).error());
    }
    return std::unique_ptr<RegistryKey>(
        std::make_unique<FileRegistryKey>(file_, std::move(full), RegistryAccess::ReadWrite));
  }

 private:
  std::filesystem::path file_;
};

}  // namespace

std::unique_ptr<Registry> make_file_registry(std::filesystem::path file) {
  return std::make_unique<FileRegistry>(std::move(file));
}

}  // namespace sorvanelle::platform
