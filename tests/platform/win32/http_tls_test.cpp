#include <gtest/gtest.h>
#include <windows.h>

#include <asio.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/http_client.h"

namespace sorvanelle::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Wine starts Unix programs through CreateProcessW, so the Linux openssl makes
// the test CA and server certificate and serves them over TLS. Wine neither
// waits for nor ends such a process, so one shell does both jobs, s_server ends
// itself after the connections this test makes, and timeout(1) bounds it.
const fs::path unix_shell = "Z:\\bin\\sh";
const fs::path unix_openssl = "Z:\\usr\\bin\\openssl";
constexpr int connections = 4;  // the readiness probe and the three rows

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class WineTlsServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(unix_shell) || !fs::exists(unix_openssl)) {
      GTEST_SKIP() << "no Unix openssl reachable through drive Z:";
    }
    {
      asio::io_context io;
      asio::ip::tcp::acceptor probe(io, {asio::ip::address_v4::loopback(), 0});
      port_ = probe.local_endpoint().port();
    }
    unix_dir_ = "/tmp/sorvanelle-wine-tls-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(port_);
    dir_ = fs::path("Z:" + unix_dir_);
    fs::create_directories(dir_);
    // s_server -HTTP sends the file as the whole answer. Its -WWW answers have
    // no length and end with the connection, which Wine's WinHTTP over TLS
    // does not see as the end of the body.
    std::ofstream(dir_ / "hello.http", std::ios::binary)
        << "HTTP/1.1 200 OK\r\nContent-Length: 15\r\nConnection: close\r\n\r\nhello over tls\n";
    std::ofstream(dir_ / "leaf.ext") << "subjectAltName=DNS:localhost\n";
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const std::string script =
        "cd '" + unix_dir_ + "' && exec >/dev/null 2>&1 && openssl req -x509" + ec +
        " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Sorvanelle Test CA'"
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign"
        " && openssl req" +
        ec +
        " -keyout leaf.key -out leaf.csr -subj /CN=localhost"
        " && openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
        " -out leaf.pem -days 2 -extfile leaf.ext"
        " && exec timeout 60 openssl s_server -quiet -naccept " +
        std::to_string(connections) + " -accept 127.0.0.1:" + std::to_string(port_) +
        " -cert leaf.pem -key leaf.key -HTTP"
        " </dev/null >/dev/null 2>&1";
    std::wstring line = L"sh -c \"" + std::wstring(script.begin(), script.end()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(unix_shell.c_str(), line.data(), nullptr, nullptr, FALSE,
                               CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process))
        << GetLastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    // Readiness, not speed: wait until it accepts connections.
    for (int attempt = 0; attempt < 300; ++attempt) {
      asio::io_context io;
      asio::ip::tcp::socket socket(io);
      asio::error_code error;
      socket.connect({asio::ip::address_v4::loopback(), port_}, error);
      if (!error) {
        ca_pem_ = read_whole(dir_ / "ca.pem");
        leaf_pem_ = read_whole(dir_ / "leaf.pem");
        return;
      }
      std::this_thread::sleep_for(50ms);
    }
    FAIL() << "openssl s_server did not start";
  }

  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  std::uint16_t port_ = 0;
  std::string unix_dir_;
  fs::path dir_;
  std::string ca_pem_;
  std::string leaf_pem_;
};

TEST_F(WineTlsServer, AcceptsOnlyThePinnedCertificate) {
  const struct {
    const char* name;
    std::string trusted;
    bool succeeds;
  } rows[] = {
      {"server certificate pinned", ca_pem_ + leaf_pem_, true},
      {"system store only", "", false},
      // The CA alone is not enough: WinHTTP pins the exact server certificate.
      {"CA without the server certificate", ca_pem_, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    HttpClientOptions options;
    options.proxy = ProxyPolicy::None;
    options.deadline = 20s;
    options.test_trusted_pem = row.trusted;
    auto client = make_http_client(options);
    HttpRequest request;
    request.host = "localhost";  // Wine matches certificate DNS names only
    request.port = port_;
    request.path_and_query = "/hello.http";
    auto response = client->send(request);
    if (row.succeeds) {
      ASSERT_TRUE(response) << response.error().text;
      EXPECT_EQ(response->status, 200);
      EXPECT_EQ(response->body, "hello over tls\n");
    } else {
      ASSERT_FALSE(response);
      EXPECT_EQ(response.error().kind, HttpErrorKind::Tls) << response.error().text;
    }
  }
}

}  // namespace
}  // namespace sorvanelle::platform
