/*
 * Runs real TLS handshakes against a local openssl server to check which certificates the HTTP
 * client accepts. The suite setup makes a CA and a server certificate in a scratch folder, starts
 * one server on it and keeps the folder, port and trusted PEM text in static members, which the
 * test reads for each row. The connection is steered to loopback, while the host of the request
 * stays the name that the certificate has to match.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_client.h"
#include "platform/tool_runner.h"
#include "support/openssl_file_server.h"
#include "support/test_certificates.h"
#include "support/test_paths.h"

namespace sorvanelle::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path openssl_program = "/usr/bin/openssl";

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A test CA and a server certificate it signed, made fresh for each run so
// that no private key is ever committed, and `openssl s_server` serving the
// folder over TLS on loopback.
class TlsServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A null folder_ is what SetUp takes to mean that openssl is missing. Once the next line has
    // set it, a failure further down can no longer turn into a skip.
    if (!fs::exists(openssl_program)) return;
    folder_ = new test::ScratchDir("sorvanelle-tls");
    const fs::path dir = folder_->path();
    std::ofstream(dir / "hello.txt", std::ios::binary) << "hello over tls\n";
    const std::string why = test::make_test_certificates(openssl_program, dir, "Sorvanelle Test CA",
                                                         {"sub.sorvanelle.test", "localhost"});
    ASSERT_EQ(why, "");
    // The server certificate is in the bundle beside the CA, so the row with the other name also
    // shows that a certificate trusted directly is still refused for a name it does not carry.
    trusted_pem_ = read_whole(dir / "ca.pem") + read_whole(dir / "leaf.pem");

    server_ = new test::OpensslFileServer(openssl_program, dir, dir, "-WWW");
    ASSERT_TRUE(server_->started()) << server_->why();
    port_ = server_->port();
  }

  static void TearDownTestSuite() {
    // The server goes first because it serves files from the folder. Both pointers are null when
    // openssl was missing, and delete accepts that.
    delete server_;
    server_ = nullptr;
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    if (folder_ == nullptr) GTEST_SKIP() << openssl_program << " is not installed";
    // Installed but not serving is a failure, never a skip.
    ASSERT_TRUE(server_ != nullptr && server_->started()) << "the TLS test server did not start";
  }

  static inline test::ScratchDir* folder_ = nullptr;
  static inline std::string trusted_pem_;
  static inline std::uint16_t port_ = 0;
  static inline test::OpensslFileServer* server_ = nullptr;
};

TEST_F(TlsServer, TrustsOnlyTheTestCaForTheNameItSigned) {
  const struct {
    const char* name;
    bool trust_test_ca;
    const char* host;
    bool succeeds;
  } rows[] = {
      {"test CA, name in the certificate", true, "sub.sorvanelle.test", true},
      {"system store only", false, "sub.sorvanelle.test", false},
      {"test CA, other name", true, "other.sorvanelle.test", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    HttpClientOptions options;
    options.proxy = ProxyPolicy::None;
    options.deadline = 20s;
    if (row.trust_test_ca) options.test_trusted_pem = trusted_pem_;
    options.test_connect_to = ConnectTarget{"127.0.0.1", port_};
    auto client = make_http_client(options);
    HttpRequest request;
    request.host = row.host;
    request.port = 443;
    request.path_and_query = "/hello.txt";
    auto response = client->send(request);
    if (row.succeeds) {
      ASSERT_TRUE(response) << response.error().text;
      EXPECT_EQ(response->status, 200);
      EXPECT_EQ(response->body, "hello over tls\n");
    } else {
      ASSERT_FALSE(response);
      // The kind matters: a connection that was never made would give no response either, but
      // would say nothing about certificates.
      EXPECT_EQ(response.error().kind, HttpErrorKind::Tls) << response.error().text;
    }
  }
}

}  // namespace
}  // namespace sorvanelle::platform
