#include "update_host.h"

#include <sodium.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/tool_runner.h"
#include "support/test_certificates.h"

namespace sorvanelle::updater::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The folder for a served path: s_server takes the path after "/" as a file
// name relative to its working folder.
fs::path served_file(const fs::path& root, const std::string& path) {
  return root / "www" / fs::path(path).relative_path();
}

std::string run_or_why(const fs::path& program, const std::vector<std::string>& args) {
  auto ran = platform::run_program(program, args);
  if (!ran) return program.string() + ": " + ran.error();
  if (ran->exit_code != 0) {
    return program.string() + " exited " + std::to_string(ran->exit_code) + ": " +
           ran->standard_error + ran->standard_output;
  }
  return "";
}

}  // namespace

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string base64(const std::string& bytes) {
  if (sodium_init() < 0) return "";
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

UpdateHost::UpdateHost() {
  if (!fs::exists(kOpensslProgram)) {
    tools_missing_ = true;
    why_ = kOpensslProgram.string() + " is not installed";
    return;
  }
  const fs::path dir = folder_.path();
  fs::create_directories(dir / "www");
  why_ = sorvanelle::test::make_test_certificates(kOpensslProgram, dir, "Sorvanelle Update Test CA",
                                                  {kUpdateHost, kMirrorHost});
  if (!why_.empty()) return;
  trusted_pem_ = read_whole(dir / "ca.pem");

  server_ = std::make_unique<sorvanelle::test::OpensslFileServer>(kOpensslProgram, dir, dir / "www",
                                                                  "-HTTP");
  if (!server_->started()) why_ = server_->why();
}

UpdateHost::~UpdateHost() = default;

void UpdateHost::serve(const std::string& path, int status, const std::string& body,
                       const std::string& header_lines) {
  const fs::path file = served_file(folder_.path(), path);
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "HTTP/1.0 " << status << " Test\r\n"
      << header_lines << "Content-Length: " << body.size() << "\r\n\r\n"
      << body;
}

void UpdateHost::serve_redirect(const std::string& path, const std::string& location, int status) {
  serve(path, status, "", "Location: " + location + "\r\n");
}

std::unique_ptr<platform::HttpClient> UpdateHost::client() const {
  platform::HttpClientOptions options;
  options.proxy = platform::ProxyPolicy::None;
  options.deadline = 20s;
  options.test_trusted_pem = trusted_pem_;
  options.test_connect_to = platform::ConnectTarget{"127.0.0.1", server_->port()};
  return platform::make_http_client(options);
}

SigningKey::SigningKey() {
  if (!fs::exists(kMinisignProgram)) {
    tools_missing_ = true;
    why_ = kMinisignProgram.string() + " is not installed";
    return;
  }
  const fs::path dir = folder_.path();
  why_ = run_or_why(kMinisignProgram, {"-G", "-W", "-p", (dir / "key.pub").string(), "-s",
                                       (dir / "key.sec").string()});
  ok_ = why_.empty();
}

std::string SigningKey::public_key_base64() const {
  return base64(read_whole(folder_.path() / "key.pub"));
}

std::string SigningKey::sign(const std::string& bytes, SignatureForm form) const {
  const fs::path dir = folder_.path();
  const fs::path file = dir / "package";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  std::vector<std::string> args = {"-S",
                                   "-s",
                                   (dir / "key.sec").string(),
                                   "-m",
                                   file.string(),
                                   "-x",
                                   (dir / "package.minisig").string(),
                                   "-t",
                                   "SorvanelleVPN test package"};
  if (form == SignatureForm::Legacy) args.push_back("-l");
  const std::string why = run_or_why(kMinisignProgram, args);
  if (!why.empty()) return "signing failed: " + why;
  return read_whole(dir / "package.minisig");
}

std::string SigningKey::sign_base64(const std::string& bytes, SignatureForm form) const {
  return base64(sign(bytes, form));
}

std::string update_url(const std::string& path) {
  return std::string("https://") + kUpdateHost + path;
}

void UpdateHostSuite::SetUpTestSuite() {
  host_ = new UpdateHost();
  signer_ = new SigningKey();
}

void UpdateHostSuite::TearDownTestSuite() {
  delete host_;
  delete signer_;
  host_ = nullptr;
  signer_ = nullptr;
}

void UpdateHostSuite::SetUp() {
  // A missing tool skips; certificates, keys or a server that fail for any
  // other reason are a failure, never a quiet skip.
  if (host_->tools_missing()) GTEST_SKIP() << host_->why();
  if (signer_->tools_missing()) GTEST_SKIP() << signer_->why();
  ASSERT_TRUE(host_->ok()) << host_->why();
  ASSERT_TRUE(signer_->ok()) << signer_->why();
  prefix_ = std::string("/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  program_ = install_dir_.path() / "SorvanelleVPN";
  std::ofstream(program_, std::ios::binary) << "old program 1.1.9";
  fs::permissions(program_, program_permissions_);
}

nlohmann::ordered_json UpdateHostSuite::updater_settings() const {
  nlohmann::ordered_json settings;
  settings["endpoints"] = {update_url(prefix_ + "/updater/latest.json")};
  settings["pubkey"] = signer_->public_key_base64();
  settings["windows"] = {{"installMode", "quiet"}};
  return settings;
}

}  // namespace sorvanelle::updater::test
