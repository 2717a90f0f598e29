/*
 * Writes the subject alternative names to an extension file, then runs openssl three times: a
 * self-signed CA, a key and request for the leaf, and the CA's signature on that request. The last
 * step reads files from both others, so the order is fixed and the first failure ends the run.
 */
#include "support/test_certificates.h"

#include <fstream>

#include "platform/tool_runner.h"

namespace sorvanelle::test {

std::string make_test_certificates(const std::filesystem::path& openssl,
                                   const std::filesystem::path& dir, const std::string& ca_name,
                                   const std::vector<std::string>& dns_names) {
  if (dns_names.empty()) return "no name for the server certificate";
  std::string names;
  // For a.test and b.test this gives "DNS:a.test,DNS:b.test"; only the first name goes without a
  // comma.
  for (const std::string& name : dns_names) names += (names.empty() ? "DNS:" : ",DNS:") + name;
  // The stream is a temporary, so the file is flushed and closed by the end of this statement,
  // before openssl reads it.
  std::ofstream(dir / "leaf.ext") << "subjectAltName=" << names << "\n";
  const auto path = [&](const char* name) { return (dir / name).string(); };
  const std::vector<std::vector<std::string>> steps = {
      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
       "-keyout", path("ca.key"), "-out", path("ca.pem"), "-days", "2", "-subj", "/CN=" + ca_name,
       "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"},
      {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
       path("leaf.key"), "-out", path("leaf.csr"), "-subj", "/CN=" + dns_names.front()},
      {"x509", "-req", "-in", path("leaf.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
       "-CAcreateserial", "-out", path("leaf.pem"), "-days", "2", "-extfile", path("leaf.ext")},
  };
  for (const auto& args : steps) {
    auto made = platform::run_program(openssl, args);
    if (!made) return made.error();
    if (made->exit_code != 0) return "openssl failed: " + made->standard_error;
  }
  return {};
}

}  // namespace sorvanelle::test
