#include "commands/async_runtime.h"

#include <thread>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace sorvanelle {

struct AsyncRuntime::Pools {
  asio::thread_pool workers{std::max(2u, std::thread::hardware_concurrency())};
  // Blocking jobs wait on the OS (dialogs, child processes, connects); more of
  // them than cores is the point.
  asio::thread_pool blocking{64};
};

AsyncRuntime::AsyncRuntime() = default;

AsyncRuntime::~AsyncRuntime() {
  if (pools_) {
    // Work that has not started is dropped; work that runs is waited for.
    pools_->workers.stop();
    pools_->blocking.stop();
    pools_->workers.join();
    pools_->blocking.join();
  }
}

AsyncRuntime::Pools& AsyncRuntime::pools() {
  std::call_once(started_, [this] { pools_ = std::make_unique<Pools>(); });
  return *pools_;
}

void AsyncRuntime::spawn(std::function<void()> task) {
  asio::post(pools().workers, std::move(task));
}

void AsyncRuntime::post_blocking(std::function<void()> job) {
  asio::post(pools().blocking, std::move(job));
}

void AsyncRuntime::drain() {
  if (!pools_) return;
  pools_->workers.wait();
  pools_->blocking.wait();
}

}  // namespace sorvanelle
