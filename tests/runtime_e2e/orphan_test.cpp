// Orphan cleanup against real processes: a core program of this application
// left running is ended; a mihomo.exe that is not ours is never touched.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/child_process.h"
#include "platform/process_table.h"
#include "runtime/orphan_cores.h"
#include "support/command_harness.h"
#include "support/fake_tools.h"
#include "support/test_paths.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;

// A stand-in core copied to `folder`, started so that it waits in its
// configuration test (binding no port) until it is ended.
std::unique_ptr<platform::ChildProcess> start_waiting_core(const fs::path& folder) {
  fs::create_directories(folder);
  fs::copy_file(test::stand_in_core_path(), folder / "mihomo.exe");
  test::write_whole_file(folder / "stand-in-core.json", R"({"test": {"hang": true}})");
  test::write_whole_file(folder / "core.yaml", "port: 20809\n");
  auto held = platform::hold_program(folder / "mihomo.exe");
  EXPECT_TRUE(held) << held.error();
  if (!held) return nullptr;
  auto child = platform::spawn_child(
      **held, platform::ChildSpec{
                  {"-t", "-f", (folder / "core.yaml").string()}, folder, folder / "out.log"});
  EXPECT_TRUE(child) << child.error();
  return child ? std::move(*child) : nullptr;
}

// The scan covers the whole machine, where other tests may run cores of
// their own that carry our marks: taskkill ends only the core this test
// started and refuses every other, so the test asserts what the cleanup does
// with these two processes and nothing about the rest.
TEST(OrphanCores, EndsOursAndLeavesOthersAlone) {
  test::CommandHarness h;
  auto system_processes = platform::make_system_process_table();
  h.app.processes = system_processes.get();
  test::FakeTools tools;
  auto runner = tools.runner();
  h.app.tools = runner.get();

  test::ScratchDir plain("plain-core");
  auto ours = start_waiting_core(h.app_data_dir() / "core");
  auto theirs = start_waiting_core(plain.path() / "other-vendor");
  ASSERT_TRUE(ours && theirs);
  const std::string our_pid = std::to_string(ours->pid());
  tools.script("taskkill", {.leading_args = {"/PID", our_pid}, .end_processes = true});
  tools.script("taskkill", {.standard_error = "ERROR: Access is denied.\r\n", .exit_code = 1});

  const OrphanCleanupResult result = cleanup_orphan_cores(h.app, h.state);
  EXPECT_EQ(result.killed_pids, std::vector<std::uint32_t>{ours->pid()});
  const auto calls = tools.calls_of("taskkill");
  EXPECT_EQ(std::count(calls.begin(), calls.end(),
                       test::ToolCall{"taskkill", {"/PID", our_pid, "/T", "/F"}}),
            1);
  for (const auto& call : calls) {
    EXPECT_NE(call.args.at(1), std::to_string(theirs->pid()))
        << "a core that is not ours was named";
  }
  EXPECT_TRUE(ours->wait(std::chrono::seconds(20)));
  auto still = theirs->poll_exit();
  ASSERT_TRUE(still);
  EXPECT_EQ(*still, std::nullopt) << "a core program that is not ours was ended";
  (void)theirs->terminate();
  (void)theirs->wait(std::chrono::seconds(20));
}

}  // namespace
}  // namespace sorvanelle
