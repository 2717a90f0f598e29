#include "updater/package_install.h"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/child_process.h"
#include "platform/random.h"
#include "platform/read_file.h"
#include "platform/sha256.h"

namespace sorvanelle::updater {
namespace {

namespace fs = std::filesystem;

UpdaterError install_error(std::string detail) {
  return {UpdaterErrorKind::Install, std::move(detail)};
}

// A name nobody else will pick: another update running at the same time, or
// a leftover of a crashed one, never collides with ours.
Result<std::string, UpdaterError> random_suffix() {
  std::array<std::uint8_t, 8> bytes{};
  if (auto filled = platform::fill_random(bytes); !filled) {
    return fail(install_error("no random source: " + filled.error()));
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0f];
  }
  return text;
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

Result<void, UpdaterError> replace_program(const fs::path& program_path, std::string_view bytes) {
  std::error_code error;
  // A link to the program (from a bin folder, say) stays a link: the file
  // it points at is the one replaced.
  const fs::path target = fs::canonical(program_path, error);
  if (error) return fail(install_error(program_path.string() + ": " + error.message()));
  const fs::file_status status = fs::status(target, error);
  if (error || !fs::is_regular_file(status)) {
    return fail(install_error(target.string() + ": not a program file"));
  }
  auto suffix = random_suffix();
  if (!suffix) return fail(std::move(suffix).error());
  const fs::path staged =
      target.parent_path() / ("." + target.filename().string() + ".update-" + *suffix);

  if (auto written = platform::write_file_atomic(staged, bytes); !written) {
    return fail(install_error(staged.string() + ": " + written.error()));
  }
  const auto give_up = [&](std::string detail) -> Result<void, UpdaterError> {
    remove_quietly(staged);
    return fail(install_error(std::move(detail)));
  };
  fs::permissions(staged, status.permissions(), fs::perm_options::replace, error);
  if (error) return give_up(staged.string() + ": " + error.message());
  // What goes into place is what was verified, not merely what was meant to
  // be written.
  auto written_back = platform::read_file(staged);
  if (!written_back) return give_up(staged.string() + ": " + written_back.error());
  if (*written_back != bytes) return give_up(staged.string() + ": the written file differs");
  fs::rename(staged, target, error);
  if (error) return give_up(target.string() + ": " + error.message());
  return {};
}

Result<void, UpdaterError> start_installer(const fs::path& download_dir, std::string_view version,
                                           std::string_view bytes,
                                           const std::vector<std::string>& arguments) {
  if (sodium_init() < 0) return fail(install_error("the crypto library did not start"));
  auto suffix = random_suffix();
  if (!suffix) return fail(std::move(suffix).error());
  // A fresh folder: nothing planted beside the installer beforehand (a DLL it
  // would load, say) can be there.
  const fs::path folder = download_dir / ("SorvanelleVPN-update-" + *suffix);
  std::error_code error;
  if (!fs::create_directory(folder, error) || error) {
    return fail(install_error(folder.string() + ": " +
                              (error ? error.message() : std::string("already exists"))));
  }
  const fs::path installer = folder / ("SorvanelleVPN-" + std::string(version) + "-setup.exe");
  if (auto written = platform::write_file_atomic(installer, bytes); !written) {
    return fail(install_error(installer.string() + ": " + written.error()));
  }
  fs::permissions(installer, fs::perms::owner_read | fs::perms::owner_exec,
                  fs::perm_options::replace, error);
  if (error) return fail(install_error(installer.string() + ": " + error.message()));

  auto held = platform::hold_program(installer);
  if (!held) return fail(install_error(installer.string() + ": " + held.error()));
  platform::Sha256Digest expected{};
  crypto_hash_sha256(expected.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size());
  auto digest = (*held)->sha256();
  if (!digest) return fail(install_error(installer.string() + ": " + digest.error()));
  if (*digest != expected) {
    return fail(install_error(installer.string() + ": the written file differs"));
  }
  platform::ChildSpec spec;
  spec.args = arguments;
  spec.working_dir = folder;
  spec.output_file = folder / "installer.log";
  auto child = platform::spawn_child(**held, spec);
  if (!child) return fail(install_error(installer.string() + ": " + child.error()));
  return {};
}

}  // namespace sorvanelle::updater
