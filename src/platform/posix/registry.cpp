#include "platform/registry.h"

#include <stdlib.h>

#include "platform/paths.h"
#include "platform/posix/registry_file.h"

namespace sorvanelle::platform {
namespace {

// Without a place for the file every operation fails plainly, rather than
// quietly keeping the values somewhere unexpected such as the current folder.
class UnplacedRegistry final : public Registry {
 public:
  explicit UnplacedRegistry(std::string why) : why_(std::move(why)) {}

  Result<std::unique_ptr<RegistryKey>, RegistryError> open_key(RegistryRoot, std::string_view,
                                                               RegistryAccess) override {
    return fail(RegistryError{RegistryFailure::Other, 0, why_});
  }

  Result<std::unique_ptr<RegistryKey>, RegistryError> create_key(RegistryRoot,
                                                                 std::string_view) override {
    return fail(RegistryError{RegistryFailure::Other, 0, why_});
  }

 private:
  std::string why_;
};

}  // namespace

Result<std::filesystem::path, std::string> default_registry_file() {
  const char* file = ::getenv("SORVANELLE_REGISTRY_FILE");
  if (file != nullptr && *file != '\0') return std::filesystem::path(file);
  auto folder = roaming_app_data_dir();
  if (!folder) return fail("no place for the registry stand-in: " + folder.error());
  return *folder / "sorvanelle-stand-in" / "registry.json";
}

std::unique_ptr<Registry> make_system_registry() {
  auto file = default_registry_file();
  if (!file) return std::make_unique<UnplacedRegistry>(std::move(file).error());
  return make_file_registry(std::move(file).value());
}

}  // namespace sorvanelle::platform
