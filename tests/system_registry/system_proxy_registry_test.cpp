// The switch and the restore through the platform's own registry: on Windows
// (under Wine, the test prefix's) the real per-user Internet Settings key,
// put back as it was afterwards; on Linux the stand-in registry file.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "base/json_record.h"
#include "platform/internet_settings.h"
#include "platform/registry.h"
#include "runtime/system_proxy.h"
#include "support/command_harness.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/posix/registry_file.h"
#endif

namespace sorvanelle {
namespace {

using platform::RegistryRoot;

std::string shown(const SystemProxyBackup& values) {
  return to_json(values).dump();
}

class SystemProxyOnTheSystemRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    registry_ = platform::make_system_registry();
#else
    registry_ = platform::make_file_registry(h_.temp.path() / "registry.json");
#endif
    // The key exists on every Windows profile; the stand-in starts empty.
    auto key = registry_->create_key(RegistryRoot::CurrentUser, proxy_settings_key_path());
    ASSERT_TRUE(key) << key.error().text;
    h_.app.registry = registry_.get();

    auto original = read_system_proxy(h_.app);
    ASSERT_TRUE(original) << proxy_settings_error_text(original.error());
    original_ = *original;
  }

  void TearDown() override {
    if (!original_) return;
    h_.app.notify_proxy_change = [] { return Result<void, std::string>(); };
    auto restored = apply_proxy_settings(h_.app, *original_);
    EXPECT_TRUE(restored) << "the profile's proxy values were not put back: "
                          << proxy_settings_error_text(restored.error());
  }

  SystemProxyBackup read() {
    auto values = read_system_proxy(h_.app);
    EXPECT_TRUE(values) << proxy_settings_error_text(values.error());
    return values ? *values : SystemProxyBackup{};
  }

  test::CommandHarness h_;
  std::unique_ptr<platform::Registry> registry_;
  std::optional<SystemProxyBackup> original_;
};

TEST_F(SystemProxyOnTheSystemRegistry, SwitchAndRestoreRoundTrip) {
  const SystemProxyBackup user{0, "corp.test:8080", "*.corp.test;<local>",
                               "http://wpad.corp.test/proxy.pac", 1};
  ASSERT_TRUE(apply_proxy_settings(h_.app, user));
  EXPECT_EQ(shown(read()), shown(user));

  auto saved = enable_system_proxy(h_.app);
  ASSERT_TRUE(saved) << proxy_settings_error_text(saved.error());
  EXPECT_EQ(shown(*saved), shown(user));
  EXPECT_EQ(shown(read()), shown({1, "127.0.0.1:20809", "<local>", std::nullopt, 0}));

  ASSERT_TRUE(apply_proxy_settings(h_.app, *saved));
  EXPECT_EQ(shown(read()), shown(user));

  // Absent values are deleted, and deleting what is gone already is fine.
  ASSERT_TRUE(apply_proxy_settings(h_.app, {}));
  EXPECT_EQ(shown(read()), shown({}));
  ASSERT_TRUE(apply_proxy_settings(h_.app, {}));
}

// Wine refuses the refresh half of the notice (12018) where Windows takes
// it: there the switch fails and must leave the values as they were.
TEST_F(SystemProxyOnTheSystemRegistry, TheRealNoticeEitherSucceedsOrTheSwitchIsUndone) {
  const SystemProxyBackup user{1, "corp.test:8080", "<local>", std::nullopt, 0};
  ASSERT_TRUE(apply_proxy_settings(h_.app, user));
  h_.app.notify_proxy_change = [] { return platform::notify_internet_settings_changed(); };

  auto saved = enable_system_proxy(h_.app);

  if (saved) {
    EXPECT_EQ(shown(read()), shown({1, "127.0.0.1:20809", "<local>", std::nullopt, 0}));
  } else {
    EXPECT_EQ(proxy_settings_error_text(saved.error()),
              "failed to notify Windows about proxy settings change");
    EXPECT_EQ(shown(read()), shown(user));
  }
}

TEST_F(SystemProxyOnTheSystemRegistry, ProxyEnableStoredAsTextFailsTheRead) {
  auto key = registry_->open_key(RegistryRoot::CurrentUser, proxy_settings_key_path(),
                                 platform::RegistryAccess::ReadWrite);
  ASSERT_TRUE(key) << key.error().text;
  ASSERT_TRUE((*key)->write_text("ProxyEnable", "1"));

  auto values = read_system_proxy(h_.app);

  ASSERT_FALSE(values);
  EXPECT_EQ(proxy_settings_error_text(values.error()),
            "failed to read Windows proxy settings: the registry value \"ProxyEnable\" is REG_SZ, "
            "not REG_DWORD");
}

#ifdef _WIN32
// Only the real registry can hold the big-endian form.
TEST_F(SystemProxyOnTheSystemRegistry, BigEndianProxyEnableReadsAsItsNumber) {
  const std::string narrow = proxy_settings_key_path();  // ASCII
  const std::wstring path(narrow.begin(), narrow.end());
  HKEY raw = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, &raw), ERROR_SUCCESS);
  const BYTE one[] = {0, 0, 0, 1};
  ASSERT_EQ(RegSetValueExW(raw, L"ProxyEnable", 0, REG_DWORD_BIG_ENDIAN, one, sizeof one),
            ERROR_SUCCESS);
  RegCloseKey(raw);

  EXPECT_EQ(read().proxy_enable, 1u);
}
#endif

}  // namespace
}  // namespace sorvanelle
