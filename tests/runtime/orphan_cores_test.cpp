// Which processes count as our cores, and ending the ones the runtime does
// not hold without ever ending another program.

#include "runtime/orphan_cores.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "build_settings.h"
#include "commands/proxy_health_commands.h"
#include "support/command_harness.h"
#include "support/held_core.h"

namespace sorvanelle {
namespace {

using platform::ProcessEntry;
using platform::ToolOutput;

constexpr std::string_view kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char* kOurCore = "C:\\Program Files\\SorvanelleVPN\\bin\\mihomo.exe";
constexpr const char* kOtherCore = "D:\\Tools\\Clash\\mihomo.exe";

TEST(FindAppCoreProcess, KeepsMihomoImagesCarryingAMarkInOrder) {
  test::CommandHarness h;
  const std::string app_data = h.app_data_dir().string();
  const struct {
    const char* name;
    std::string path;
    bool ours;
  } rows[] = {
      {"installed beside the app", kOurCore, true},
      {"in the application data folder", app_data + "\\core\\mihomo.exe", true},
      {"letter case of the image and the folder", "C:\\PROGRAM FILES\\SORVANELLEVPN\\MIHOMO.EXE",
       true},
      {"the identifier in a non-ASCII profile",
       "C:\\Users\\Анна\\AppData\\Roaming\\COM.SORVANELLE.VPN\\bin\\mihomo.exe", true},
      {"a configuration name in the path", "C:\\x\\mihomo-tun.yaml\\mihomo.exe", true},
      {"the proxy configuration name", "C:\\x\\mihomo-proxy.yaml\\mihomo.exe", true},
      {"another application's core", kOtherCore, false},
      {"a mark but another program", "C:\\Program Files\\SorvanelleVPN\\bin\\xray.exe", false},
      {"the name not at the end", "C:\\SorvanelleVPN\\mihomo.exe.old", false},
      {"an empty path", "", false},
  };
  const auto marks = core_process_marks(h.app);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(find_app_core_process({{7, row.path}}, marks),
              row.ours ? std::vector<std::uint32_t>{7} : std::vector<std::uint32_t>{});
  }
  // The system idle process can never be ours, whatever it reports.
  EXPECT_EQ(find_app_core_process({{0, kOurCore}, {9, kOurCore}}, marks),
            std::vector<std::uint32_t>{9});
}

TEST(FindAppCoreProcess, MarksAreTheFolderTheIdentifierAndTheFixedNames) {
  test::CommandHarness h;
  EXPECT_EQ(core_process_marks(h.app)[1], build::kAppIdentifier);
  EXPECT_EQ(core_process_marks(h.app).size(), 5u);

  // Without an application data folder the temporary fallback folder is the
  // mark; an empty mark would claim every mihomo.exe on the machine.
  h.app.roaming_app_data_dir = []() -> Result<std::filesystem::path, std::string> {
    return fail(std::string("no profile"));
  };
  const auto marks = core_process_marks(h.app);
  EXPECT_NE(marks.front().find("sorvanellevpn"), std::string::npos) << marks.front();
  EXPECT_FALSE(is_app_core_image(kOtherCore, {""}));
}

// A core process the runtime holds; it never exits.
struct CleanupBench {
  CleanupBench() {
    h.registry.add_key(kKey);
    // taskkill ends what it is asked to, unless a test scripts otherwise.
    h.tools.reply_with(
        [this](const test::RecordedToolCall& call) -> Result<ToolOutput, std::string> {
          h.processes.end(static_cast<std::uint32_t>(std::stoul(call.args.at(1))));
          return ToolOutput{};
        });
  }

  static std::string taskkill(std::uint32_t pid) {
    return "taskkill /PID " + std::to_string(pid) + " /T /F";
  }

  test::CommandHarness h;
};

TEST(CleanupOrphanCores, EndsOurCoresAndReportsTheHealthAfterwards) {
  CleanupBench bench;
  bench.h.processes.add(300, kOurCore);
  bench.h.processes.add(100, kOtherCore);
  bench.h.processes.add(200, kOurCore);

  const OrphanCleanupResult result = cleanup_orphan_cores(bench.h.app, bench.h.state);

  EXPECT_EQ(bench.h.tools.lines(),
            (std::vector<std::string>{CleanupBench::taskkill(300), CleanupBench::taskkill(200)}));
  EXPECT_EQ(result.killed_pids, (std::vector<std::uint32_t>{300, 200}));
  EXPECT_EQ(result.failed, std::vector<std::string>{});
  EXPECT_EQ(result.health.state, "idle");
  EXPECT_EQ(result.health.orphan_core_pids, std::vector<std::uint32_t>{});
}

// Ids are reused: a process found at the scan but gone, or now another
// program, by the time its turn comes is never ended.
TEST(CleanupOrphanCores, ChecksTheImageAgainRightBeforeEnding) {
  CleanupBench bench;
  bench.h.processes.add(200, kOurCore);
  bench.h.processes.add(300, kOurCore);
  bench.h.processes.add(400, kOurCore);
  bench.h.processes.reuse(300, "C:\\Windows\\System32\\notepad.exe");
  bench.h.processes.reuse(400, kOtherCore);
  bench.h.processes.add(500, kOurCore);
  bench.h.processes.end(500);
  bench.h.processes.add(600, kOurCore);
  // 600 ends with 200's tree, and its id goes to another program at once.
  bench.h.tools.reply_with(
      [&](const test::RecordedToolCall& call) -> Result<ToolOutput, std::string> {
        if (call.args.at(1) == "200") bench.h.processes.reuse(600, "C:\\Windows\\explorer.exe");
        bench.h.processes.end(static_cast<std::uint32_t>(std::stoul(call.args.at(1))));
        return ToolOutput{};
      });

  const OrphanCleanupResult result = cleanup_orphan_cores(bench.h.app, bench.h.state);

  EXPECT_EQ(bench.h.tools.lines(), std::vector<std::string>{CleanupBench::taskkill(200)});
  EXPECT_EQ(result.killed_pids, std::vector<std::uint32_t>{200});
  EXPECT_EQ(result.failed, std::vector<std::string>{});
}

TEST(CleanupOrphanCores, EachProcessNotEndedIsListedWithTheReason) {
  const struct {
    const char* name;
    Result<ToolOutput, std::string> outcome;
    std::string failed;
  } rows[] = {
      {"taskkill cannot be started",
       fail(std::string("The system cannot find the file specified.")),
       "300: The system cannot find the file specified."},
      {"refused, the reason on standard error",
       ToolOutput{128, "ignored\r\n",
                  "ERROR: The process with PID 300 (child process of PID 1) could not be "
                  "terminated.\r\nReason: Access is denied.\r\n"},
       "300: ERROR: The process with PID 300 (child process of PID 1) could not be "
       "terminated.\r\nReason: Access is denied."},
      {"refused, the reason on standard output only",
       ToolOutput{1, "\xC2\xA0 ERROR: not found \r\n", " \r\n"}, "300: ERROR: not found"},
      {"refused without a word", ToolOutput{1, "", ""}, "300: "},
      {"a reason that is not UTF-8", ToolOutput{1, "", "bad \xFF byte"},
       "300: bad \xEF\xBF\xBD byte"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CleanupBench bench;
    bench.h.processes.add(300, kOurCore);
    bench.h.processes.add(200, kOurCore);
    bench.h.tools.reply_with(
        [&](const test::RecordedToolCall& call) -> Result<ToolOutput, std::string> {
          if (call.args.at(1) == "300") return row.outcome;
          bench.h.processes.end(200);
          return ToolOutput{};
        });

    const OrphanCleanupResult result = cleanup_orphan_cores(bench.h.app, bench.h.state);

    EXPECT_EQ(result.killed_pids, std::vector<std::uint32_t>{200});
    EXPECT_EQ(result.failed, std::vector<std::string>{row.failed});
    EXPECT_EQ(result.health.state, "orphan_core");
    EXPECT_EQ(result.health.orphan_core_pids, std::vector<std::uint32_t>{300});
  }
}

TEST(CleanupOrphanCores, LeavesTheHeldCoreAlone) {
  CleanupBench bench;
  bench.h.processes.add(4242, kOurCore);
  bench.h.processes.add(300, kOurCore);
  ManagedRuntime held;
  held.child = std::make_unique<test::HeldChild>(std::nullopt, 4242);
  held.core = "mihomo";
  held.mode = "tun";
  bench.h.state.running = std::move(held);

  test::AnswerBox box;
  CommandCall call = bench.h.make_call("cleanup_orphan_core", "{}", box);
  cleanup_orphan_core_command(bench.h.context, call);
  const test::Answer answer = box.wait();

  EXPECT_EQ(bench.h.tools.lines(), std::vector<std::string>{CleanupBench::taskkill(300)});
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(answer.json,
            "{\"killedPids\":[300],\"failed\":[],\"health\":{\"state\":\"proxy_not_enabled\","
            "\"runtimeRunning\":true,\"systemProxyEnabled\":false,"
            "\"systemProxyMatchesSorvanelle\":false,\"proxyEndpoint\":null,\"listenerReady\":false,"
            "\"staleProxyDetected\":false,\"managedBackupAvailable\":false,\"orphanCorePids\":[],"
            "\"repaired\":false,\"message\":\"Mihomo is running but Windows system proxy is not "
            "routed through Sorvanelle\"}}");
}

}  // namespace
}  // namespace sorvanelle
