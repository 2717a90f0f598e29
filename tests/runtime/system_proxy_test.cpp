// The per-user proxy values: the switch to our endpoint, the restore of what
// was there before, and what each failure leaves behind.

#include "runtime/system_proxy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "support/command_harness.h"
#include "support/memory_registry.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;
using test::dword_value;
using test::RegistryOperation;
using test::StoredKind;
using test::StoredRegistryValue;
using test::text_value;

constexpr std::string_view kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

std::string shown(const SystemProxyBackup& values) {
  return to_json(values).dump();
}

// "proxyenable dword 1", one line per value in name order, so that a failed
// comparison shows the types as well as the contents.
std::vector<std::string> shown(const test::RegistryValues& values) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : values) {
    switch (value.kind) {
      case StoredKind::Dword:
        lines.push_back(name + " dword " + std::to_string(value.number));
        break;
      case StoredKind::DwordBigEndian:
        lines.push_back(name + " dword_big_endian " + std::to_string(value.number));
        break;
      case StoredKind::Sz:
        lines.push_back(name + " sz " + value.text);
        break;
      case StoredKind::ExpandSz:
        lines.push_back(name + " expand_sz " + value.text);
        break;
      case StoredKind::MultiSz:
        lines.push_back(name + " multi_sz " + value.text);
        break;
      case StoredKind::Binary:
        lines.push_back(name + " binary");
        break;
      case StoredKind::Qword:
        lines.push_back(name + " qword");
        break;
    }
  }
  return lines;
}

// What a successful switch leaves, whatever was there before.
const std::vector<std::string> kSwitched = {
    "autodetect dword 0",
    "proxyenable dword 1",
    "proxyoverride sz <local>",
    "proxyserver sz 127.0.0.1:20809",
};

// A user's registry behind the application handle.
struct ProxyBench {
  ProxyBench() { h.registry.add_key(kKey); }

  void seed(const SystemProxyBackup& values) { test::seed_proxy_values(h.registry, kKey, values); }

  std::vector<std::string> registry() const { return shown(h.registry.values(kKey)); }

  // A runtime in PROXY mode that saved `previous`, with its backup file.
  ManagedRuntime runtime_holding(const SystemProxyBackup& previous) {
    ManagedRuntime runtime;
    runtime.mode = "proxy";
    runtime.previous_proxy = previous;
    runtime.backup_path = h.app_data_dir() / "system-proxy-backup.json";
    test::write_whole_file(*runtime.backup_path, "{}");
    return runtime;
  }

  test::CommandHarness h;
};

SystemProxyBackup corporate_proxy() {
  return {1, "corp.test:8080", "*.corp.test;<local>", std::nullopt, 0};
}

SystemProxyBackup script_user() {
  return {0, std::nullopt, std::nullopt, "http://wpad.corp.test/proxy.pac", 1};
}

const std::vector<std::string> kCorporateProxy = {
    "autodetect dword 0",
    "proxyenable dword 1",
    "proxyoverride sz *.corp.test;<local>",
    "proxyserver sz corp.test:8080",
};

const std::vector<std::string> kScriptUser = {
    "autoconfigurl sz http://wpad.corp.test/proxy.pac",
    "autodetect dword 1",
    "proxyenable dword 0",
};

TEST(SystemProxy, SwitchPointsAtTheEndpointAndRestorePutsTheUsersValuesBack) {
  const SystemProxyBackup none;
  const SystemProxyBackup direct{0, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  const struct {
    const char* name;
    SystemProxyBackup before;
    SystemProxyBackup saved;  // what the switch answers as the values to restore
    std::vector<std::string> restored;
  } rows[] = {
      {"no values at all: the restore deletes the four written", none, none, {}},
      {"automatic configuration script", script_user(), script_user(), kScriptUser},
      {"manual proxy of another program", corporate_proxy(), corporate_proxy(), kCorporateProxy},
      {"our endpoint with the proxy off is the user's own",
       {0, "127.0.0.1:20809", std::nullopt, std::nullopt, std::nullopt},
       {0, "127.0.0.1:20809", std::nullopt, std::nullopt, std::nullopt},
       {"proxyenable dword 0", "proxyserver sz 127.0.0.1:20809"}},
      // A crashed run left its own values, and no core serves them: saving
      // them would make every restore re-install a dead proxy.
      {"our own endpoint left enabled by a crash",
       {1, "127.0.0.1:20809", "<local>", std::nullopt, 0},
       direct,
       {"proxyenable dword 0"}},
      {"our endpoint inside a per-protocol form, with a script",
       {1, "http=127.0.0.1:20809;https=127.0.0.1:20809", "<local>", "http://wpad.test/x.pac", 0},
       direct,
       {"proxyenable dword 0"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ProxyBench bench;
    bench.seed(row.before);

    auto saved = enable_system_proxy(bench.h.app);
    ASSERT_TRUE(saved) << proxy_settings_error_text(saved.error());
    EXPECT_EQ(shown(*saved), shown(row.saved));
    EXPECT_EQ(bench.registry(), kSwitched);
    EXPECT_EQ(bench.h.proxy_change_notices, 1);

    ManagedRuntime runtime = bench.runtime_holding(*saved);
    EXPECT_EQ(restore_system_proxy(bench.h.app, runtime), "; Windows system proxy restored");
    EXPECT_EQ(bench.registry(), row.restored);
    EXPECT_EQ(bench.h.proxy_change_notices, 2);
    EXPECT_FALSE(runtime.previous_proxy);
    EXPECT_FALSE(runtime.backup_path);
    EXPECT_FALSE(fs::exists(bench.h.app_data_dir() / "system-proxy-backup.json"));
    EXPECT_EQ(bench.h.registry.open_key_count(), 0);
  }
}

// "ProxyEnable" last and "ProxyServer" first: a switch cut short has either
// changed nothing or names our endpoint, which the repair recognises.
TEST(SystemProxy, SwitchWritesInOrderAndDeletesOnlyTheScript) {
  ProxyBench bench;
  bench.seed(script_user());

  ASSERT_TRUE(enable_system_proxy(bench.h.app));

  EXPECT_EQ(
      bench.h.registry.log(),
      (std::vector<std::string>{"open " + std::string(kKey), "read ProxyEnable", "read ProxyServer",
                                "read ProxyOverride", "read AutoConfigURL", "read AutoDetect",
                                "write ProxyServer", "write ProxyOverride", "delete AutoConfigURL",
                                "write AutoDetect", "write ProxyEnable"}));
}

TEST(SystemProxy, ReadTakesEveryTypeTheSystemStoresTheValuesIn) {
  ProxyBench bench;
  bench.h.registry.set(kKey, "ProxyEnable", {StoredKind::DwordBigEndian, 1, {}});
  bench.h.registry.set(kKey, "ProxyServer", {StoredKind::ExpandSz, 0, "%PROXY%:8080"});
  bench.h.registry.set(kKey, "ProxyOverride", {StoredKind::MultiSz, 0, "*.test\n<local>"});
  bench.h.registry.set(kKey, "AutoConfigURL", text_value("Прокси ✓"));
  bench.h.registry.set(kKey, "AutoDetect", dword_value(0xFFFFFFFFu));

  auto read = read_system_proxy(bench.h.app);

  ASSERT_TRUE(read) << proxy_settings_error_text(read.error());
  EXPECT_EQ(shown(*read), shown({1, "%PROXY%:8080", "*.test\n<local>", "Прокси ✓", 0xFFFFFFFFu}));
  EXPECT_EQ(bench.h.registry.open_key_count(), 0);
}

// Each failure answers its own text; reading stops at the first bad value and
// the switch then writes nothing.
TEST(SystemProxy, ReadFailuresEndTheReadAndTheSwitchBeforeAnyWrite) {
  const struct {
    const char* name;
    std::function<void(test::MemoryRegistry&)> arrange;
    std::string error;
    std::string last_operation;
  } rows[] = {
      {"the key cannot be opened",
       [](test::MemoryRegistry& r) {
         r.fail(RegistryOperation::Open, "", test::access_denied_error());
       },
       "failed to open Windows proxy settings: Access is denied.", "open " + std::string(kKey)},
      {"ProxyEnable stored as text",
       [](test::MemoryRegistry& r) { r.set(kKey, "ProxyEnable", text_value("1")); },
       "failed to read Windows proxy settings: the registry value \"ProxyEnable\" is REG_SZ, not "
       "REG_DWORD",
       "read ProxyEnable"},
      {"ProxyServer stored as a number",
       [](test::MemoryRegistry& r) { r.set(kKey, "ProxyServer", dword_value(1)); },
       "failed to read Windows proxy settings: the registry value \"ProxyServer\" is REG_DWORD, "
       "not text (REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ)",
       "read ProxyServer"},
      {"AutoDetect stored as binary",
       [](test::MemoryRegistry& r) {
         r.set(kKey, "AutoDetect", {StoredKind::Binary, 0, {}});
       },
       "failed to read Windows proxy settings: the registry value \"AutoDetect\" is REG_BINARY, "
       "not REG_DWORD",
       "read AutoDetect"},
      {"reading ProxyOverride is refused",
       [](test::MemoryRegistry& r) {
         r.fail(RegistryOperation::Read, "ProxyOverride", test::access_denied_error());
       },
       "failed to read Windows proxy settings: Access is denied.", "read ProxyOverride"},
  };
  for (const auto& row : rows) {
    for (const bool switching : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (switching ? ", switching" : ", reading"));
      ProxyBench bench;
      bench.seed(corporate_proxy());
      row.arrange(bench.h.registry);
      const auto before = bench.registry();

      auto result = switching ? enable_system_proxy(bench.h.app) : read_system_proxy(bench.h.app);

      ASSERT_FALSE(result);
      EXPECT_EQ(proxy_settings_error_text(result.error()), row.error);
      EXPECT_EQ(bench.h.registry.log().back(), row.last_operation);
      EXPECT_EQ(bench.registry(), before);
      EXPECT_EQ(bench.h.proxy_change_notices, 0);
      EXPECT_EQ(bench.h.registry.open_key_count(), 0);
    }
  }
}

// Half a switch would leave the user behind a proxy that no core serves, so
// whatever step fails, the values found are back before the error answers.
TEST(SystemProxy, SwitchFailingPartWayPutsTheFoundValuesBack) {
  const std::string write_error = "failed to write Windows proxy settings: Access is denied.";
  const struct {
    const char* name;
    std::optional<RegistryOperation> operation;  // none: the notice fails
    const char* value;
    int times;
    std::string error;
  } rows[] = {
      {"writing ProxyEnable", RegistryOperation::Write, "ProxyEnable", 1, write_error},
      {"writing ProxyServer", RegistryOperation::Write, "ProxyServer", 1, write_error},
      {"writing ProxyOverride", RegistryOperation::Write, "ProxyOverride", 1, write_error},
      {"deleting AutoConfigURL", RegistryOperation::Delete, "AutoConfigURL", 1, write_error},
      {"writing AutoDetect", RegistryOperation::Write, "AutoDetect", 1, write_error},
      // The restore fails at the same write and stops there; the error is
      // still the switch's.
      {"writing ProxyServer, every time", RegistryOperation::Write, "ProxyServer", -1, write_error},
      // Wine refuses the refresh half of the notice; every value is written
      // by then.
      {"notifying", std::nullopt, "", 0, "failed to notify Windows about proxy settings change"},
  };
  for (const auto& user : {corporate_proxy(), script_user()}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.name) + " for " + shown(user));
      ProxyBench bench;
      bench.seed(user);
      const auto before = bench.registry();
      if (row.operation) {
        bench.h.registry.fail(*row.operation, row.value, test::access_denied_error(), row.times);
      } else {
        bench.h.notify_error = "12018";
      }

      auto result = enable_system_proxy(bench.h.app);

      ASSERT_FALSE(result);
      EXPECT_EQ(proxy_settings_error_text(result.error()), row.error);
      EXPECT_EQ(bench.registry(), before);
      EXPECT_EQ(bench.h.registry.open_key_count(), 0);
    }
  }
}

TEST(SystemProxy, FailedSwitchOverAStaleProxyLeavesADirectConnection) {
  ProxyBench bench;
  bench.seed({1, "127.0.0.1:20809", "<local>", std::nullopt, 0});
  bench.h.registry.fail(RegistryOperation::Write, "AutoDetect", test::access_denied_error(), 1);

  ASSERT_FALSE(enable_system_proxy(bench.h.app));

  EXPECT_EQ(bench.registry(), std::vector<std::string>{"proxyenable dword 0"});
}

TEST(SystemProxy, ApplyWritesPresentValuesDeletesAbsentOnesAndStopsAtTheFirstFailure) {
  const auto denied = test::access_denied_error();
  const struct {
    const char* name;
    std::function<void(test::MemoryRegistry&)> arrange;
    std::optional<std::string> error;
    std::vector<std::string> after;
  } rows[] = {
      {"every step succeeds", [](test::MemoryRegistry&) {}, std::nullopt, kScriptUser},
      {"a refused deletion",
       [&](test::MemoryRegistry& r) { r.fail(RegistryOperation::Delete, "ProxyServer", denied); },
       "failed to write Windows proxy settings: Access is denied.",
       {"autodetect dword 0", "proxyenable dword 0", "proxyoverride sz <local>",
        "proxyserver sz 127.0.0.1:20809"}},
      {"a refused write",
       [&](test::MemoryRegistry& r) { r.fail(RegistryOperation::Write, "AutoConfigURL", denied); },
       "failed to write Windows proxy settings: Access is denied.",
       {"autodetect dword 0", "proxyenable dword 0"}},
      {"the key cannot be opened",
       [&](test::MemoryRegistry& r) { r.fail(RegistryOperation::Open, "", denied); },
       "failed to open Windows proxy settings: Access is denied.", kSwitched},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ProxyBench bench;
    bench.seed({1, "127.0.0.1:20809", "<local>", std::nullopt, 0});
    row.arrange(bench.h.registry);

    auto applied = apply_proxy_settings(bench.h.app, script_user());

    if (row.error) {
      ASSERT_FALSE(applied);
      EXPECT_EQ(proxy_settings_error_text(applied.error()), *row.error);
      EXPECT_EQ(bench.h.proxy_change_notices, 0);
    } else {
      EXPECT_TRUE(applied) << proxy_settings_error_text(applied.error());
      EXPECT_EQ(bench.h.proxy_change_notices, 1);
    }
    EXPECT_EQ(bench.registry(), row.after);
  }
}

TEST(RestoreSystemProxy, OutcomeIsTheSuffixAndAFailedRestoreKeepsTheBackupFile) {
  {
    SCOPED_TRACE("nothing saved (TUN mode, or restored already)");
    ProxyBench bench;
    bench.seed(corporate_proxy());
    ManagedRuntime runtime;
    runtime.mode = "tun";

    EXPECT_EQ(restore_system_proxy(bench.h.app, runtime), "");
    EXPECT_EQ(bench.h.registry.log(), std::vector<std::string>{});
    EXPECT_EQ(bench.h.proxy_change_notices, 0);
  }
  {
    SCOPED_TRACE("the registry refuses");
    ProxyBench bench;
    bench.seed({1, "127.0.0.1:20809", "<local>", std::nullopt, 0});
    bench.h.registry.fail(RegistryOperation::Write, "ProxyEnable", test::access_denied_error());
    ManagedRuntime runtime = bench.runtime_holding(corporate_proxy());
    const fs::path backup = *runtime.backup_path;

    EXPECT_EQ(restore_system_proxy(bench.h.app, runtime),
              "; failed to restore Windows system proxy: failed to write Windows proxy settings: "
              "Access is denied.");
    // Taken either way: the repair from the backup file is the retry.
    EXPECT_FALSE(runtime.previous_proxy);
    EXPECT_EQ(runtime.backup_path, backup);
    EXPECT_TRUE(fs::exists(backup));
    EXPECT_EQ(bench.registry(), kSwitched);
  }
  {
    SCOPED_TRACE("WinINet is not told");
    ProxyBench bench;
    ManagedRuntime runtime = bench.runtime_holding(corporate_proxy());
    bench.h.notify_error = "12018";

    EXPECT_EQ(restore_system_proxy(bench.h.app, runtime),
              "; failed to restore Windows system proxy: failed to notify Windows about proxy "
              "settings change");
    EXPECT_TRUE(fs::exists(*runtime.backup_path));
    EXPECT_EQ(bench.registry(), kCorporateProxy);
  }
}

}  // namespace
}  // namespace sorvanelle
