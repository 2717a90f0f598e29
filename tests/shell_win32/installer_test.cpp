// The installer made by makensis, quiet (/S) under Wine: the files in place
// with the Start-menu entry and the uninstall entry; then the quiet
// uninstaller, which first runs the program's own clean-up and then takes
// every file away.

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/fake_tools.h"
#include "support/test_paths.h"

#ifdef SORVANELLE_INSTALLER_PATH

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\SorvanelleVPN";

fs::path common_programs() {
  PWSTR folder = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_CommonPrograms, 0, nullptr, &folder))) return {};
  fs::path path(folder);
  CoTaskMemFree(folder);
  return path;
}

bool uninstall_entry_exists() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

DWORD run(const fs::path& program, const std::wstring& arguments) {
  std::wstring command = L"\"" + program.wstring() + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    return 0xFFFFFFFF;
  }
  WaitForSingleObject(info.hProcess, 120000);
  DWORD code = 0xFFFFFFFE;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return code;
}

TEST(Installer, QuietInstallPutsTheProgramInPlaceAndTheUninstallerCleansUpFirst) {
  test::ScratchDir root("installer");
  test::FakeTools tools;
  const fs::path target = root.path() / "Program Files" / "SorvanelleVPN";
  // The program's clean-up run (a test build) takes the system's programs
  // from the fakes and keeps its data in the scratch folder.
  SetEnvironmentVariableW(L"SORVANELLE_TEST_TOOLS", tools.folder().wstring().c_str());
  SetEnvironmentVariableW(L"SORVANELLE_TEST_APP_DATA", (root.path() / "appdata").wstring().c_str());
  SetEnvironmentVariableW(L"SORVANELLE_TEST_PROXY_NOTICES",
                          (root.path() / "notices.jsonl").wstring().c_str());

  // /D= comes last and is never quoted.
  ASSERT_EQ(
      run(fs::path(std::u8string(reinterpret_cast<const char8_t*>(SORVANELLE_INSTALLER_PATH))),
          L"/S /D=" + target.wstring()),
      0u);
  for (const char* file :
       {"sorvanelle.exe", "libwebview.dll", "libwebview-LICENSE.txt", "bin/mihomo.exe",
        "icons/icon.ico", "icons/32x32.png", "uninstall.exe"}) {
    EXPECT_TRUE(fs::exists(target / file)) << file;
  }
  const fs::path shortcut = common_programs() / "SorvanelleVPN.lnk";
  EXPECT_TRUE(fs::exists(shortcut)) << shortcut;
  EXPECT_TRUE(uninstall_entry_exists());

  // The uninstaller copies itself away and returns at once; the files go
  // after the program's clean-up has run.
  EXPECT_EQ(run(target / "uninstall.exe", L"/S"), 0u);
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (fs::exists(target) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(shortcut));
  EXPECT_FALSE(uninstall_entry_exists());

  // The clean-up: the logon task deleted, the network policy removed.
  const std::vector<test::ToolCall> schtasks = tools.calls_of("schtasks");
  const test::ToolCall task_deleted{"schtasks",
                                    {"/delete", "/tn", "SorvanelleVPN Autostart", "/f"}};
  EXPECT_NE(std::find(schtasks.begin(), schtasks.end(), task_deleted), schtasks.end());
  EXPECT_FALSE(tools.calls_of("netsh").empty());
}

}  // namespace
}  // namespace sorvanelle

#endif
