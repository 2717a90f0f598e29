#include "commands/async_runtime.h"

#include <condition_variable>
#include <deque>
#include <system_error>
#include <thread>
#include <vector>

namespace sorvanelle {
namespace {

// Far more than any page asks for at once; past it, work waits for a thread
// rather than the process running out of them.
constexpr std::size_t kMostThreads = 256;

// A pool that starts a thread whenever work arrives and none is idle: work
// that blocks (a dialog, a child process, an 18 s fetch) holds its own
// thread, and work that comes after it starts at once. Threads stay for
// reuse until the pool ends.
class GrowingPool {
 public:
  GrowingPool() = default;
  GrowingPool(const GrowingPool&) = delete;
  GrowingPool& operator=(const GrowingPool&) = delete;

  ~GrowingPool() {
    stop();
    join();
  }

  // Takes no more work and drops the work not started yet (its promise
  // breaks, which its waiter sees as a join error).
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      queue_.clear();
    }
    work_arrived_.notify_all();
  }

  // Waits for the work that runs; after stop().
  void join() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      threads.swap(threads_);
    }
    for (auto& thread : threads) thread.join();
  }

  void post(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || closed_) return;
    queue_.push_back(std::move(job));
    if (idle_ >= queue_.size() || threads_.size() >= kMostThreads) {
      work_arrived_.notify_one();
      return;
    }
    try {
      threads_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
      // No thread to be had: the work waits for one of those there are.
      work_arrived_.notify_one();
    }
  }

  // Waits until nothing is queued or running, then takes no more work.
  // Work that runs meanwhile may still post more (a task its blocking part).
  void finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    all_done_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
    closed_ = true;
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ++idle_;
      work_arrived_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (stopping_) return;
      std::function<void()> job = std::move(queue_.front());
      queue_.pop_front();
      ++running_;
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
      --running_;
      if (queue_.empty() && running_ == 0) all_done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_arrived_;
  std::condition_variable all_done_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  std::size_t running_ = 0;
  bool closed_ = false;
  bool stopping_ = false;
};

}  // namespace

struct AsyncRuntime::Pools {
  GrowingPool tasks;
  // Kept apart from the tasks so that a task waiting for its blocking part
  // and that part never compete for one thread.
  GrowingPool blocking;
};

AsyncRuntime::AsyncRuntime() = default;

AsyncRuntime::~AsyncRuntime() {
  if (!pools_) return;
  // Both stop before either is waited for: a task that still runs may hand
  // work to the blocking pool, which must refuse it rather than be gone.
  pools_->tasks.stop();
  pools_->blocking.stop();
  pools_->tasks.join();
  pools_->blocking.join();
}

AsyncRuntime::Pools& AsyncRuntime::pools() {
  std::call_once(started_, [this] { pools_ = std::make_unique<Pools>(); });
  return *pools_;
}

void AsyncRuntime::spawn(std::function<void()> task) {
  pools().tasks.post(std::move(task));
}

void AsyncRuntime::post_blocking(std::function<void()> job) {
  pools().blocking.post(std::move(job));
}

void AsyncRuntime::drain() {
  if (!pools_) return;
  pools_->tasks.finish();
  pools_->blocking.finish();
}

}  // namespace sorvanelle
