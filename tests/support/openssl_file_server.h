#pragma once
// `openssl s_server` serving a folder over TLS on 127.0.0.1, with the leaf
// certificate that make_test_certificates wrote. POSIX only: include it from
// tests that run on Linux.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sorvanelle::test {

class OpensslFileServer {
 public:
  // `mode` is "-WWW" (files answered with a status line of openssl's) or
  // "-HTTP" (files that hold the whole answer). Check started() afterwards.
  OpensslFileServer(const std::filesystem::path& openssl, const std::filesystem::path& cert_dir,
                    const std::filesystem::path& root, const std::string& mode) {
    {
      asio::io_context io;
      asio::ip::tcp::acceptor probe(io, {asio::ip::address_v4::loopback(), 0});
      port_ = probe.local_endpoint().port();
    }
    std::vector<std::string> args = {openssl.string(),
                                     "s_server",
                                     "-quiet",
                                     "-accept",
                                     "127.0.0.1:" + std::to_string(port_),
                                     "-cert",
                                     (cert_dir / "leaf.pem").string(),
                                     "-key",
                                     (cert_dir / "leaf.key").string(),
                                     mode};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      why_ = "openssl s_server did not start";
      return;
    }
    pid_ = pid;
    // Readiness, not speed: wait until it accepts connections.
    for (int attempt = 0; attempt < 200; ++attempt) {
      asio::io_context io;
      asio::ip::tcp::socket socket(io);
      asio::error_code error;
      socket.connect({asio::ip::address_v4::loopback(), port_}, error);
      if (!error) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop();
    why_ = "openssl s_server did not accept connections";
  }
  ~OpensslFileServer() { stop(); }
  OpensslFileServer(const OpensslFileServer&) = delete;
  OpensslFileServer& operator=(const OpensslFileServer&) = delete;

  bool started() const { return pid_ > 0; }
  const std::string& why() const { return why_; }
  std::uint16_t port() const { return port_; }

 private:
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  std::uint16_t port_ = 0;
  pid_t pid_ = 0;
  std::string why_;
};

}  // namespace sorvanelle::test
