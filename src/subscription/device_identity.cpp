#include "subscription/device_identity.h"

#include <array>
#include <cstdint>
#include <system_error>

#include "base/utf8.h"
#include "base/uuid.h"
#include "base/white_space.h"
#include "platform/atomic_file.h"
#include "platform/error_text.h"
#include "platform/random.h"
#include "platform/read_file.h"

namespace sorvanelle {
namespace {

enum class Stored { Missing, Blank, Present };

struct Reading {
  Stored stored = Stored::Missing;
  std::string hwid;
};

Result<Reading, SettingsError> read_identity(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return Reading{};
  auto bytes = platform::read_file(file);
  if (!bytes) return fail(SettingsError{SettingsErrorKind::Read, bytes.error()});
  if (!is_valid_utf8(*bytes)) {
    return fail(SettingsError{SettingsErrorKind::Read, "stream did not contain valid UTF-8"});
  }
  const std::string_view trimmed = trim_white_space(*bytes);
  if (trimmed.empty()) return Reading{Stored::Blank, {}};
  return Reading{Stored::Present, std::string(trimmed)};
}

Result<std::string, SettingsError> new_hwid() {
  std::array<std::uint8_t, 16> bytes{};
  if (auto filled = platform::fill_random(bytes); !filled) {
    return fail(SettingsError{SettingsErrorKind::Write, filled.error()});
  }
  return uuid_v4_text(bytes);
}

}  // namespace

Result<std::string, SettingsError> load_or_create_hwid(App& app) {
  auto dir = resolve_app_data_dir(app);
  if (!dir) return fail(std::move(dir).error());
  const std::filesystem::path file = *dir / "identity" / "hwid";

  auto reading = read_identity(file);
  if (!reading) return fail(std::move(reading).error());
  if (reading->stored == Stored::Present) return std::move(reading->hwid);

  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return fail(SettingsError{SettingsErrorKind::Write, platform::error_text(ec)});
  auto hwid = new_hwid();
  if (!hwid) return fail(std::move(hwid).error());

  if (reading->stored == Stored::Blank) {
    // An emptied file is filled again; replacing it is the only way.
    if (auto written = platform::write_file_atomic(file, *hwid); !written) {
      return fail(SettingsError{SettingsErrorKind::Write, written.error()});
    }
    return std::move(*hwid);
  }
  auto created = platform::write_file_atomic_new(file, *hwid);
  if (!created) return fail(SettingsError{SettingsErrorKind::Write, created.error()});
  if (*created) return std::move(*hwid);

  // Another fetch created it in the meantime: its identity is the device's.
  auto again = read_identity(file);
  if (!again) return fail(std::move(again).error());
  if (again->stored == Stored::Present) return std::move(again->hwid);
  if (auto written = platform::write_file_atomic(file, *hwid); !written) {
    return fail(SettingsError{SettingsErrorKind::Write, written.error()});
  }
  return std::move(*hwid);
}

}  // namespace sorvanelle
