#pragma once
// A certificate authority and one server certificate made for one test run
// with the openssl program, so that no private key is ever committed.

#include <filesystem>
#include <string>
#include <vector>

namespace sorvanelle::test {

// Writes ca.pem, ca.key, leaf.pem and leaf.key into `dir`: the leaf is signed
// by the CA, named `dns_names` (the first is its subject) and valid for two
// days. Empty on success, else why it failed.
std::string make_test_certificates(const std::filesystem::path& openssl,
                                   const std::filesystem::path& dir, const std::string& ca_name,
                                   const std::vector<std::string>& dns_names);

}  // namespace sorvanelle::test
