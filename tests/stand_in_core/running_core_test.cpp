// The running stand-in core (`-f <config> -d <folder>`): its ports, the
// controller behind the Bearer secret, the loopback-only HTTP proxy and the
// control file's run knobs. The core runs in the background as the system
// starts it; every wait is bounded so a broken core fails the test instead of
// stalling it.

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/path_text.h"
#include "config_builder/core_document.h"
#include "support/test_paths.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous: a first start under Wine can take seconds. Only a broken core
// ever waits this long.
constexpr auto kPatience = 30s;
constexpr std::string_view kSecret = "0123456789abcdef";

// Where the child's standard output and error go.
enum class ChildOutput {
  kFile,
  // A pipe whose reading end is closed at once, as when the app that read the
  // core's log has died.
  kReaderGone,
};

// A program started in the background and killed when this goes away. The
// core itself outlives its parent on purpose; here the child is tied to the
// test process instead, so that a test that dies (a time-out, a crash) leaves
// no core behind holding the fixed ports for every later test.
class ChildProcess {
 public:
  ChildProcess(const fs::path& program, const std::vector<std::string>& args,
               const fs::path& output_file, ChildOutput output = ChildOutput::kFile) {
#ifdef _WIN32
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = INVALID_HANDLE_VALUE;
    HANDLE reader = nullptr;
    if (output == ChildOutput::kFile) {
      out = CreateFileW(output_file.c_str(), GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    } else if (!CreatePipe(&reader, &out, &inherit, 0)) {
      out = INVALID_HANDLE_VALUE;
    }
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
    std::wstring line = quoted(program.wstring());
    for (const std::string& arg : args) line += L" " + quoted(path_from_text(arg).wstring());

    // Only these two handles go to the child: an inherited copy of one of the
    // test's sockets would keep it open after the test closes it, and an
    // accept pending on it would then never end.
    HANDLE handles[] = {in, out};
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = in;
    startup.StartupInfo.hStdOutput = out;
    startup.StartupInfo.hStdError = out;
    PROCESS_INFORMATION info{};
    if (out != INVALID_HANDLE_VALUE && in != INVALID_HANDLE_VALUE &&
        InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
      startup.lpAttributeList = attributes;
      if (UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                    sizeof handles, nullptr, nullptr) &&
          CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                         CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT,
                         nullptr, nullptr, &startup.StartupInfo, &info)) {
        job_ = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (job_ != nullptr) {
          SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
          AssignProcessToJobObject(job_, info.hProcess);
        }
        ResumeThread(info.hThread);
        CloseHandle(info.hThread);
        process_ = info.hProcess;
      }
      DeleteProcThreadAttributeList(attributes);
    }
    if (reader != nullptr) CloseHandle(reader);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
#else
    // Everything is prepared before fork: the child may only make
    // async-signal-safe calls.
    std::vector<std::string> argv_text{program.string()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string out_path = output_file.string();
    int pipe_ends[2] = {-1, -1};
    if (output == ChildOutput::kReaderGone && ::pipe(pipe_ends) != 0) return;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = output == ChildOutput::kFile
                          ? ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                          : pipe_ends[1];
      if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) {
        ::_exit(127);
      }
      // The test's own sockets stay with the test.
      ::close_range(3, ~0U, 0);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    if (pid > 0) pid_ = pid;
    for (const int end : pipe_ends) {
      if (end >= 0) ::close(end);
    }
#endif
  }

  ~ChildProcess() {
    kill();
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const {
#ifdef _WIN32
    return process_ != nullptr;
#else
    return pid_ > 0;
#endif
  }

  // The exit code if the process ends within `bound`; nullopt while it runs.
  std::optional<int> wait_for_exit(std::chrono::milliseconds bound) {
    if (exit_code_ || !started()) return exit_code_;
#ifdef _WIN32
    if (WaitForSingleObject(process_, static_cast<DWORD>(bound.count())) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process_, &code);
      exit_code_ = static_cast<int>(code);
    }
#else
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(10ms);
    }
#endif
    return exit_code_;
  }

  bool running() {
    return started() && !wait_for_exit(0ms);
  }

  // Ends the process the way the system's stop does: no chance to clean up.
  void kill() {
    if (!started()) return;
#ifdef _WIN32
    if (!exit_code_) {
      TerminateProcess(process_, 137);
      WaitForSingleObject(process_, INFINITE);
    }
    CloseHandle(process_);
    process_ = nullptr;
    if (job_ != nullptr) CloseHandle(job_);
    job_ = nullptr;
#else
    if (!exit_code_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
#endif
  }

 private:
#ifdef _WIN32
  static std::wstring quoted(const std::wstring& arg) {
    // The test's arguments hold no quotes; a path may hold spaces.
    return L"\"" + arg + L"\"";
  }
  HANDLE process_ = nullptr;
  HANDLE job_ = nullptr;
#else
  pid_t pid_ = -1;
#endif
  std::optional<int> exit_code_;
};

// Connects to 127.0.0.1:`port`, sends `request`, ends its sending side and
// returns everything received until the peer closes. nullopt when the
// connection is refused or the answer does not end in time.
std::optional<std::string> exchange(std::uint16_t port, std::string request) {
  asio::io_context io;
  std::optional<std::string> answer;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        asio::ip::tcp::socket socket(io);
        std::error_code ec;
        co_await socket.async_connect({asio::ip::address_v4::loopback(), port},
                                      asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        co_await asio::async_write(socket, asio::buffer(request),
                                   asio::redirect_error(asio::use_awaitable, ec));
        socket.shutdown(asio::socket_base::shutdown_send, ec);
        std::string received;
        co_await asio::async_read(socket, asio::dynamic_buffer(received),
                                  asio::redirect_error(asio::use_awaitable, ec));
        if (ec == asio::error::eof || ec == asio::error::connection_reset) answer = received;
      },
      asio::detached);
  io.run_for(kPatience);
  return answer;
}

bool accepts_connections(std::uint16_t port) {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  std::error_code ec;
  socket.connect({asio::ip::address_v4::loopback(), port}, ec);
  return !ec;
}

int status_of(const std::string& answer) {
  if (!answer.starts_with("HTTP/1.1 ") || answer.size() < 12) return 0;
  return std::stoi(answer.substr(9, 3));
}

std::string body_of(const std::string& answer) {
  const std::size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// A loopback server for the proxy to reach: it answers one fixed response to
// each request (and keeps the request heads it saw), or echoes bytes.
class LoopbackServer {
 public:
  enum class Behaviour { kAnswer, kEcho };
  static constexpr std::string_view kAnswerBody = "hello from the target";

  explicit LoopbackServer(Behaviour behaviour)
      : acceptor_(io_, {asio::ip::address_v4::loopback(), 0}),
        port_(acceptor_.local_endpoint().port()) {
    asio::co_spawn(io_, accept_loop(behaviour), asio::detached);
    thread_ = std::thread([this] { io_.run(); });
  }
  ~LoopbackServer() {
    io_.stop();
    thread_.join();
  }

  std::uint16_t port() const { return port_; }
  std::vector<std::string> heads() {
    std::lock_guard lock(mutex_);
    return heads_;
  }

 private:
  asio::awaitable<void> accept_loop(Behaviour behaviour) {
    for (;;) {
      asio::ip::tcp::socket socket = co_await acceptor_.async_accept(asio::use_awaitable);
      asio::co_spawn(
          io_,
          behaviour == Behaviour::kAnswer ? answer(std::move(socket)) : echo(std::move(socket)),
          asio::detached);
    }
  }

  asio::awaitable<void> answer(asio::ip::tcp::socket socket) {
    std::string head;
    std::error_code ec;
    const std::size_t length =
        co_await asio::async_read_until(socket, asio::dynamic_buffer(head), "\r\n\r\n",
                                        asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    {
      std::lock_guard lock(mutex_);
      heads_.push_back(head.substr(0, length));
    }
    const std::string response =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kAnswerBody.size()) +
        "\r\nConnection: close\r\n\r\n" + std::string(kAnswerBody);
    co_await asio::async_write(socket, asio::buffer(response),
                               asio::redirect_error(asio::use_awaitable, ec));
    socket.shutdown(asio::socket_base::shutdown_send, ec);
    // Read the client's end before closing, so the close sends no reset.
    std::string rest;
    co_await asio::async_read(socket, asio::dynamic_buffer(rest),
                              asio::redirect_error(asio::use_awaitable, ec));
  }

  asio::awaitable<void> echo(asio::ip::tcp::socket socket) {
    std::array<char, 4096> chunk;
    for (;;) {
      std::error_code ec;
      const std::size_t got = co_await socket.async_read_some(
          asio::buffer(chunk), asio::redirect_error(asio::use_awaitable, ec));
      if (ec) break;
      co_await asio::async_write(socket, asio::buffer(chunk.data(), got),
                                 asio::redirect_error(asio::use_awaitable, ec));
      if (ec) break;
    }
    std::error_code ignored;
    socket.shutdown(asio::socket_base::shutdown_send, ignored);
  }

  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> heads_;
};

// A private copy of the core (so its control file is this test's own), a
// configuration as the system writes it, and the core's output.
class StandInCoreRunning : public ::testing::Test {
 protected:
  StandInCoreRunning() {
    std::error_code ec;
    fs::copy_file(path_from_text(SORVANELLE_STAND_IN_CORE), core_path_, ec);
    EXPECT_FALSE(ec) << "copying the stand-in core: " << ec.message();
    CoreDocumentInputs inputs;
    inputs.mode = "proxy";
    inputs.secret = kSecret;
    inputs.proxy_entry =
        "  - name: selected\n    type: socks5\n    server: 127.0.0.1\n    port: 1080";
    std::ofstream(config_, std::ios::binary) << compose_core_document(inputs);
  }

  void control(std::string_view json) {
    std::ofstream(dir_.path() / "stand-in-core.json", std::ios::binary) << json;
  }

  std::vector<std::string> run_args() const {
    return {"-f", path_text(config_), "-d", path_text(dir_.path())};
  }

  // Starts the core and waits until its last listener (the HTTP proxy) is up.
  ::testing::AssertionResult start(ChildOutput output = ChildOutput::kFile) {
    core_.reset();
    core_.emplace(core_path_, run_args(), log_path_, output);
    if (!core_->started()) return ::testing::AssertionFailure() << "the core did not start";
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (accepts_connections(20809)) return ::testing::AssertionSuccess();
      if (auto code = core_->wait_for_exit(50ms)) {
        return ::testing::AssertionFailure() << "the core exited with " << *code << ":\n" << log();
      }
    }
    return ::testing::AssertionFailure() << "port 20809 never opened:\n" << log();
  }

  std::string log() const {
    std::ifstream in(log_path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::optional<std::string> get_connections(std::string_view authorization) {
    std::string request = "GET /connections HTTP/1.1\r\nHost: 127.0.0.1:9090\r\n";
    if (!authorization.empty()) request += "Authorization: " + std::string(authorization) + "\r\n";
    return exchange(9090, request + "\r\n");
  }

  test::ScratchDir dir_{"stand-in-core"};
  fs::path core_path_ = dir_.path() / "mihomo.exe";
  fs::path config_ = dir_.path() / "config.yaml";
  fs::path log_path_ = dir_.path() / "core.log";
  std::optional<ChildProcess> core_;
};

TEST_F(StandInCoreRunning, HoldsEveryPortOfTheConfiguration) {
  ASSERT_TRUE(start());
  for (const std::uint16_t port : {9090, 20809, 20810, 20811, 20853}) {
    SCOPED_TRACE(port);
    EXPECT_TRUE(accepts_connections(port));
  }
  EXPECT_NE(log().find("stand-in core listening"), std::string::npos) << log();
}

TEST_F(StandInCoreRunning, ControllerAnswersOnlyTheExactBearerSecret) {
  ASSERT_TRUE(start());
  const std::string secret(kSecret);
  const struct {
    std::string authorization;
    int status;
  } rows[] = {
      {"Bearer " + secret, 200},
      {"", 401},
      {"Bearer", 401},
      {"Bearer ", 401},
      {"Bearer " + secret.substr(1), 401},
      {"Bearer " + secret + "0", 401},
      {"bearer " + secret, 401},
      {"Basic " + secret, 401},
      {secret, 401},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("Authorization: " + row.authorization);
    const std::optional<std::string> answer = get_connections(row.authorization);
    ASSERT_TRUE(answer);
    EXPECT_EQ(status_of(*answer), row.status) << *answer;
    if (row.status == 200) {
      EXPECT_EQ(body_of(*answer), R"({"downloadTotal":0,"uploadTotal":0,"connections":[]})");
    } else {
      EXPECT_FALSE(body_of(*answer).empty());
      EXPECT_EQ(body_of(*answer).find("connections"), std::string::npos);
    }
  }
}

TEST_F(StandInCoreRunning, ControllerAnswersWhatTheControlFileSays) {
  control(R"({"controller": {"status": 503, "body": {"connections": [{"id": "a"}]}}})");
  ASSERT_TRUE(start());
  const std::optional<std::string> authorised = get_connections("Bearer " + std::string(kSecret));
  ASSERT_TRUE(authorised);
  EXPECT_EQ(status_of(*authorised), 503);
  EXPECT_EQ(body_of(*authorised), R"({"connections":[{"id":"a"}]})");
  const std::optional<std::string> anonymous = get_connections("");
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(status_of(*anonymous), 401);
}

TEST_F(StandInCoreRunning, ProxyForwardsRequestsToLoopbackServers) {
  LoopbackServer target(LoopbackServer::Behaviour::kAnswer);
  ASSERT_TRUE(start());
  const std::string port = std::to_string(target.port());
  for (const std::string& host : std::vector<std::string>{"127.0.0.1", "localhost", "LocalHost"}) {
    SCOPED_TRACE(host);
    const std::optional<std::string> answer = exchange(20809, "GET http://" + host + ":" + port +
                                                                  "/path/x?q=1#frag HTTP/1.1\r\n"
                                                                  "Host: " +
                                                                  host + ":" + port +
                                                                  "\r\n"
                                                                  "Proxy-Connection: keep-alive\r\n"
                                                                  "Accept: */*\r\n\r\n");
    ASSERT_TRUE(answer);
    EXPECT_EQ(status_of(*answer), 200) << *answer;
    EXPECT_EQ(body_of(*answer), LoopbackServer::kAnswerBody);
  }
  // The target sees an ordinary request: origin form, its own headers, and
  // none meant for the proxy.
  const std::vector<std::string> heads = target.heads();
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_EQ(heads[0], "GET /path/x?q=1 HTTP/1.1\r\nHost: 127.0.0.1:" + port +
                          "\r\nAccept: */*\r\nConnection: close\r\n\r\n");
}

TEST_F(StandInCoreRunning, ProxyTunnelsConnectBothWays) {
  LoopbackServer target(LoopbackServer::Behaviour::kEcho);
  ASSERT_TRUE(start());
  // The bytes right after the head travel too, and the client's end of
  // sending reaches the target as a half close, which ends the echo.
  const std::string authority = "127.0.0.1:" + std::to_string(target.port());
  const std::optional<std::string> answer = exchange(
      20809, "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\nping-pong");
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "HTTP/1.1 200 Connection established\r\n\r\nping-pong");
}

TEST_F(StandInCoreRunning, ProxyRefusesEveryOtherTargetWithoutConnecting) {
  LoopbackServer target(LoopbackServer::Behaviour::kAnswer);
  ASSERT_TRUE(start());
  const std::string port = std::to_string(target.port());
  // TEST-NET and .invalid targets: nothing there is ever contacted, and no
  // name is looked up.
  const struct {
    std::string request_line;
    int status;
  } rows[] = {
      {"GET http://192.0.2.1/ HTTP/1.1", 403},
      {"GET http://192.0.2.1:" + port + "/ HTTP/1.1", 403},
      {"CONNECT 192.0.2.1:443 HTTP/1.1", 403},
      {"CONNECT [2001:db8::1]:443 HTTP/1.1", 403},
      {"GET http://[::ffff:192.0.2.1]/ HTTP/1.1", 403},
      {"GET http://127.0.0.1@192.0.2.1:" + port + "/ HTTP/1.1", 403},
      {"GET http://127.0.0.1.node.invalid:" + port + "/ HTTP/1.1", 403},
      {"CONNECT localhost.node.invalid:443 HTTP/1.1", 403},
      {"GET /connections HTTP/1.1", 400},
      {"GET https://127.0.0.1:" + port + "/ HTTP/1.1", 400},
      {"CONNECT 127.0.0.1 HTTP/1.1", 400},
      {"CONNECT 127.0.0.1:0 HTTP/1.1", 400},
      {"CONNECT 127.0.0.1:65536 HTTP/1.1", 400},
      {"GET http://127.0.0.1:x/ HTTP/1.1", 400},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.request_line);
    const std::optional<std::string> answer =
        exchange(20809, row.request_line + "\r\nHost: 192.0.2.1\r\n\r\n");
    ASSERT_TRUE(answer);
    EXPECT_EQ(status_of(*answer), row.status) << *answer;
  }
  EXPECT_TRUE(target.heads().empty());
  EXPECT_EQ(log().find("connecting to"), std::string::npos) << log();
}

TEST_F(StandInCoreRunning, RestartRightAfterAKillGetsThePortsBack) {
  ASSERT_TRUE(start());
  // Connections still open when the core dies are closed from its side
  // first, which keeps their ports busy for a while on Linux (FIN_WAIT,
  // TIME_WAIT). The new core must bind them all the same.
  asio::io_context io;
  std::vector<asio::ip::tcp::socket> held;
  for (const std::uint16_t port : {9090, 20809, 20810}) {
    held.emplace_back(io).connect({asio::ip::address_v4::loopback(), port});
  }
  core_->kill();
  ASSERT_TRUE(start());
  const std::optional<std::string> answer = get_connections("Bearer " + std::string(kSecret));
  ASSERT_TRUE(answer);
  EXPECT_EQ(status_of(*answer), 200);
}

TEST_F(StandInCoreRunning, SecondCoreCannotShareThePorts) {
  ASSERT_TRUE(start());
  ChildProcess second(core_path_, run_args(), dir_.path() / "second.log");
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.wait_for_exit(kPatience), std::optional<int>(1));
  std::ifstream in(dir_.path() / "second.log", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("listen 127.0.0.1:9090: "), std::string::npos) << text.str();
  EXPECT_TRUE(core_->running());
}

TEST_F(StandInCoreRunning, BusyPortStopsTheStartNamingIt) {
  // Each port is taken by a socket that itself allows sharing; the core must
  // still not share it. (On Linux SO_REUSEADDR lets two UDP sockets share a
  // port, on Windows it lets any two sockets share one.)
  const struct {
    bool udp;
    std::uint16_t port;
    std::string reason;
  } rows[] = {
      {false, 9090, "listen 127.0.0.1:9090: "},      {false, 20810, "listen 127.0.0.1:20810: "},
      {false, 20811, "listen 127.0.0.1:20811: "},    {false, 20853, "listen 127.0.0.1:20853: "},
      {true, 20853, "listen udp 127.0.0.1:20853: "}, {false, 20809, "listen 127.0.0.1:20809: "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    asio::io_context io;
    asio::ip::tcp::acceptor tcp(io);
    asio::ip::udp::socket udp(io);
    if (row.udp) {
      const asio::ip::udp::endpoint endpoint(asio::ip::address_v4::loopback(), row.port);
      udp.open(endpoint.protocol());
      udp.set_option(asio::socket_base::reuse_address(true));
      udp.bind(endpoint);
    } else {
      tcp = asio::ip::tcp::acceptor(io, {asio::ip::address_v4::loopback(), row.port});
    }
    ChildProcess core(core_path_, run_args(), log_path_);
    ASSERT_TRUE(core.started());
    EXPECT_EQ(core.wait_for_exit(kPatience), std::optional<int>(1));
    EXPECT_NE(log().find(row.reason), std::string::npos) << log();
  }
}

TEST_F(StandInCoreRunning, KeepsRunningWhenItsLogReaderIsGone) {
  ASSERT_TRUE(start(ChildOutput::kReaderGone));
  // Each request writes a log line into the broken pipe.
  for (int i = 0; i < 3; ++i) {
    const std::optional<std::string> answer = get_connections("Bearer " + std::string(kSecret));
    ASSERT_TRUE(answer);
    EXPECT_EQ(status_of(*answer), 200);
  }
  EXPECT_TRUE(core_->running());
}

TEST_F(StandInCoreRunning, ExitsEarlyWithTheControlFilesCode) {
  control(R"({"run": {"exitAfterMs": 100, "exitCode": 3}})");
  ChildProcess core(core_path_, run_args(), log_path_);
  ASSERT_TRUE(core.started());
  EXPECT_EQ(core.wait_for_exit(kPatience), std::optional<int>(3)) << log();
}

TEST_F(StandInCoreRunning, WritesTheControlFilesLogLinesOnceListening) {
  control(R"({"run": {"logLines": ["first <img src=x>", "", "last"]}})");
  ASSERT_TRUE(start());
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (log().find("last\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  const std::string text = log();
  const std::size_t listening = text.find("stand-in core listening");
  ASSERT_NE(listening, std::string::npos) << text;
  EXPECT_NE(text.find("controller 9090\nfirst <img src=x>\n\nlast\n", listening), std::string::npos)
      << text;
}

TEST_F(StandInCoreRunning, ListenDelayKeepsThePortsClosedMeanwhile) {
  control(R"({"run": {"listenDelayMs": 600000}})");
  ChildProcess core(core_path_, run_args(), log_path_);
  ASSERT_TRUE(core.started());
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (log().find("before listening") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline && !core.wait_for_exit(20ms)) {
  }
  ASSERT_NE(log().find("waiting 600000 ms before listening"), std::string::npos) << log();
  for (const std::uint16_t port : {9090, 20809}) {
    SCOPED_TRACE(port);
    EXPECT_FALSE(accepts_connections(port));
  }
  EXPECT_TRUE(core.running());
}

TEST_F(StandInCoreRunning, ConfigurationTestHangsWhenTold) {
  control(R"({"test": {"hang": true, "stdout": "hanging\n"}})");
  ChildProcess core(core_path_, {"-t", "-f", path_text(config_)}, log_path_);
  ASSERT_TRUE(core.started());
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (log().find("hanging") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline && !core.wait_for_exit(20ms)) {
  }
  EXPECT_EQ(log(), "hanging\n");
  EXPECT_EQ(core.wait_for_exit(1s), std::nullopt);
}

}  // namespace
}  // namespace sorvanelle
