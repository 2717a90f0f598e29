#pragma once
// The runtime that task commands run on: a pool for the tasks and a separate
// pool for their blocking parts (dialogs, shell open, process listing,
// latency measuring, report writing). Both pools start a new thread whenever
// work arrives and none is idle, so however many tasks are blocked (two open
// file dialogs, fifteen process listings, a fetch waiting on the network),
// the next task starts at once. Both pools start on first use.

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "base/result.h"

namespace sorvanelle {

class AsyncRuntime {
 public:
  AsyncRuntime();
  ~AsyncRuntime();
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  // Starts `task` on a worker; nothing waits for it.
  void spawn(std::function<void()> task);

  // Runs `work` on the blocking pool; the caller (a task) waits on the future.
  template <typename F>
  auto spawn_blocking(F work) -> std::future<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto job = std::make_shared<std::packaged_task<R()>>(std::move(work));
    auto future = job->get_future();
    post_blocking([job] { (*job)(); });
    return future;
  }

  // Waits until every task and blocking job started so far has finished; the
  // runtime takes no work afterwards. For the command-line tool and tests: the
  // desktop app abandons tasks still running at exit.
  void drain();

 private:
  void post_blocking(std::function<void()> job);
  struct Pools;
  Pools& pools();

  std::once_flag started_;
  std::unique_ptr<Pools> pools_;
};

// Waits for blocking work. A job that threw, or that the pool dropped, comes
// back as "Task join error: " and its description, the words every command
// with pool work answers then.
template <typename T>
Result<T, std::string> join_blocking(std::future<T>& work) {
  try {
    return work.get();
  } catch (const std::exception& e) {
    return fail("Task join error: " + std::string(e.what()));
  } catch (...) {
    return fail(std::string("Task join error: unknown error"));
  }
}

}  // namespace sorvanelle
