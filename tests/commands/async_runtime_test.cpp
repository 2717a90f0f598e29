#include "commands/async_runtime.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/dispatcher.h"
#include "support/command_harness.h"

namespace sorvanelle {
namespace {

using test::Answer;
using test::AnswerBox;
using test::CommandHarness;

// A gate the slow work waits at until the test opens it.
class Gate {
 public:
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  int waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
  }
  void wait_for_waiting(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return waiting_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

int more_than_cores() {
  return static_cast<int>(std::max(2u, std::thread::hardware_concurrency())) * 2 + 3;
}

// Blocking work never starves other tasks: with more tasks stuck than there
// are cores, whether a task blocks itself (a fetch waiting on the network) or
// waits for its blocking part (a dialog, a child process), the next task
// runs while all of them are still stuck.
TEST(AsyncRuntime, AQuickTaskRunsWhileMoreSlowOnesThanCoresAreBlocked) {
  const struct {
    const char* name;
    bool on_blocking_pool;
  } rows[] = {{"blocked inside the task", false}, {"blocked in the task's blocking part", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Gate gate;
    {
      AsyncRuntime runtime;
      const int slow = more_than_cores();
      for (int i = 0; i < slow; ++i) {
        runtime.spawn([&runtime, &gate, blocking = row.on_blocking_pool] {
          if (blocking) {
            runtime.spawn_blocking([&gate] { gate.wait(); }).get();
          } else {
            gate.wait();
          }
        });
      }
      gate.wait_for_waiting(slow);
      std::promise<void> quick;
      auto answered = quick.get_future();
      runtime.spawn([&runtime, &quick] {
        runtime.spawn_blocking([] { return 1; }).get();
        quick.set_value();
      });
      answered.wait();
      EXPECT_EQ(gate.waiting(), slow) << "the slow work was let go before the quick answer";
      gate.open();
      runtime.drain();
    }
  }
}

// The same through the command table: fifteen and more process listings
// whose tasklist hangs, and a latency check still answers.
TEST(AsyncRuntime, ProcessListingsThatHangDoNotHoldUpOtherCommands) {
  CommandHarness h;
  Gate gate;
  h.tools.reply_with([&gate](const test::RecordedToolCall&) {
    gate.wait();
    return Result<platform::ToolOutput, std::string>(platform::ToolOutput{});
  });
  const int slow = more_than_cores();
  std::vector<std::unique_ptr<AnswerBox>> listings;
  for (int i = 0; i < slow; ++i) {
    listings.push_back(std::make_unique<AnswerBox>());
    auto call = h.make_call("get_running_processes", "{}", *listings.back());
    ASSERT_TRUE(invoke_dispatch(h.context, call));
  }
  gate.wait_for_waiting(slow);

  AnswerBox quick;
  auto call =
      h.make_call("check_hosts_latency", R"({"request": {"mode": "proxy", "hosts": []}})", quick);
  ASSERT_TRUE(invoke_dispatch(h.context, call));
  EXPECT_EQ(quick.wait(), (Answer{true, "[]"}));
  EXPECT_EQ(gate.waiting(), slow);
  for (const auto& box : listings) EXPECT_FALSE(box->has_answer());

  gate.open();
  for (const auto& box : listings) EXPECT_EQ(box->wait(), (Answer{true, "[]"}));
}

}  // namespace
}  // namespace sorvanelle
