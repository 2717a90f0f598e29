#pragma once
// A loopback update host and a signing key for the updater tests, both made
// at test time so that no private key is ever committed.
//
// UpdateHost runs `openssl s_server -HTTP` on 127.0.0.1 with a test CA and a
// certificate for the test update hosts; each served file holds a whole HTTP
// answer, so a test chooses the status and headers as well as the body.
// SigningKey is a fresh unencrypted minisign key pair; it signs with Debian's
// /usr/bin/minisign, exactly as a release would be signed.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/http_client.h"
#include "support/openssl_file_server.h"
#include "support/test_paths.h"

namespace sorvanelle::updater::test {

inline const std::filesystem::path kOpensslProgram = "/usr/bin/openssl";
inline const std::filesystem::path kMinisignProgram = "/usr/bin/minisign";

// Names in the test certificate; requests for them go to the loopback server.
inline constexpr const char* kUpdateHost = "updates.sorvanelle.test";
inline constexpr const char* kMirrorHost = "cdn.sorvanelle.test";

std::string read_whole(const std::filesystem::path& path);

class UpdateHost {
 public:
  // Check ok() afterwards: false (with why()) when the tools are missing or
  // the server did not start. Only missing tools excuse a test from running.
  UpdateHost();
  ~UpdateHost();
  UpdateHost(const UpdateHost&) = delete;
  UpdateHost& operator=(const UpdateHost&) = delete;

  bool ok() const { return server_ && server_->started(); }
  bool tools_missing() const { return tools_missing_; }
  const std::string& why() const { return why_; }

  // Serves `body` at `path` ("/a/b") with `status` and the header lines given.
  void serve(const std::string& path, int status, const std::string& body,
             const std::string& header_lines = "");
  void serve_redirect(const std::string& path, const std::string& location, int status = 302);

  // A client that trusts only the test CA and sends every request here.
  std::unique_ptr<platform::HttpClient> client() const;

 private:
  sorvanelle::test::ScratchDir folder_{"sorvanelle-update-host"};
  std::string trusted_pem_;
  std::unique_ptr<sorvanelle::test::OpensslFileServer> server_;
  bool tools_missing_ = false;
  std::string why_;
};

enum class SignatureForm { Prehashed, Legacy };

class SigningKey {
 public:
  SigningKey();  // check ok() afterwards
  bool ok() const { return ok_; }
  bool tools_missing() const { return tools_missing_; }
  const std::string& why() const { return why_; }

  // base64 of the public-key file, the form of the updater's "pubkey".
  std::string public_key_base64() const;
  // The signature file of `bytes`.
  std::string sign(const std::string& bytes, SignatureForm form = SignatureForm::Prehashed) const;
  // base64 of that file, the form of a manifest's "signature".
  std::string sign_base64(const std::string& bytes,
                          SignatureForm form = SignatureForm::Prehashed) const;

 private:
  sorvanelle::test::ScratchDir folder_{"sorvanelle-signing-key"};
  bool ok_ = false;
  bool tools_missing_ = false;
  std::string why_;
};

std::string base64(const std::string& bytes);

// "https://<test update host><path>".
std::string update_url(const std::string& path);

// The update host and the release key live for a whole suite; each test has
// its own paths on the host (`prefix_`) and its own install folder with the
// running program in it. A derived SetUp calls this one first and returns
// when the test was skipped.
class UpdateHostSuite : public ::testing::Test {
 protected:
  explicit UpdateHostSuite(std::filesystem::perms program_permissions)
      : program_permissions_(program_permissions) {}

  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // The updater settings of the app context, pointed at this test's paths.
  nlohmann::ordered_json updater_settings() const;

  static inline UpdateHost* host_ = nullptr;
  static inline SigningKey* signer_ = nullptr;
  std::string prefix_;
  sorvanelle::test::ScratchDir install_dir_{"sorvanelle-install"};
  std::filesystem::path program_;

 private:
  std::filesystem::perms program_permissions_;
};

}  // namespace sorvanelle::updater::test
