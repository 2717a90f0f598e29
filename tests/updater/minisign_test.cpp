#include "updater/minisign.h"

#include <gtest/gtest.h>

#include "update_host.h"
#include "updater/strict_base64.h"

namespace sorvanelle::updater {
namespace {

using test::SignatureForm;
using test::SigningKey;

MinisignPublicKey public_key_of(const SigningKey& signer) {
  auto file = decode_base64_strict(signer.public_key_base64());
  EXPECT_TRUE(file);
  auto key = parse_minisign_public_key(file.value_or(""));
  EXPECT_TRUE(key) << updater_error_text(key.error());
  return key ? *key : MinisignPublicKey{};
}

class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    if (signer_.tools_missing()) GTEST_SKIP() << signer_.why();
    ASSERT_TRUE(signer_.ok()) << signer_.why();
  }
  SigningKey signer_;
  const std::string package_ = std::string(
      "\x7f"
      "ELF new program\0\x01\x02",
      20);
};

TEST_F(Minisign, VerifiesBothSignatureFormsOverTheExactBytes) {
  const MinisignPublicKey key = public_key_of(signer_);
  const struct {
    const char* name;
    SignatureForm form;
    MinisignAlgorithm algorithm;
  } rows[] = {
      {"prehashed (ED)", SignatureForm::Prehashed, MinisignAlgorithm::Prehashed},
      {"legacy (Ed)", SignatureForm::Legacy, MinisignAlgorithm::Legacy},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto signature = parse_minisign_signature(signer_.sign(package_, row.form));
    ASSERT_TRUE(signature) << updater_error_text(signature.error());
    EXPECT_EQ(signature->algorithm, row.algorithm);
    EXPECT_EQ(signature->trusted_comment, "SorvanelleVPN test package");
    EXPECT_TRUE(verify_minisign(key, *signature, package_));

    for (std::size_t at : {std::size_t{0}, package_.size() / 2, package_.size() - 1}) {
      std::string flipped = package_;
      flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
      auto verified = verify_minisign(key, *signature, flipped);
      ASSERT_FALSE(verified) << "byte " << at;
      EXPECT_EQ(verified.error().kind, UpdaterErrorKind::SignatureMismatch);
    }
    auto shorter = verify_minisign(key, *signature, package_.substr(0, package_.size() - 1));
    ASSERT_FALSE(shorter);
    EXPECT_EQ(shorter.error().kind, UpdaterErrorKind::SignatureMismatch);
  }
}

TEST_F(Minisign, RefusesOtherKeysEvenUnderTheTrustedKeyId) {
  SigningKey other;
  ASSERT_TRUE(other.ok()) << other.why();
  const MinisignPublicKey trusted = public_key_of(signer_);
  auto by_other = parse_minisign_signature(other.sign(package_));
  ASSERT_TRUE(by_other);

  auto wrong_key = verify_minisign(trusted, *by_other, package_);
  ASSERT_FALSE(wrong_key);
  EXPECT_EQ(wrong_key.error().kind, UpdaterErrorKind::WrongKey);
  EXPECT_NE(wrong_key.error().detail.find(key_id_text(trusted.key_id)), std::string::npos);

  // A forger can copy the trusted key id into the signature; the key itself
  // still has to verify it.
  MinisignSignature relabelled = *by_other;
  relabelled.key_id = trusted.key_id;
  auto forged = verify_minisign(trusted, relabelled, package_);
  ASSERT_FALSE(forged);
  EXPECT_EQ(forged.error().kind, UpdaterErrorKind::SignatureMismatch);
}

TEST_F(Minisign, RefusesAChangedTrustedComment) {
  auto signature = parse_minisign_signature(signer_.sign(package_));
  ASSERT_TRUE(signature);
  signature->trusted_comment = "SorvanelleVPN test package, now 9.9.9";
  auto verified = verify_minisign(public_key_of(signer_), *signature, package_);
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error().kind, UpdaterErrorKind::SignatureMismatch);
  EXPECT_EQ(updater_error_text(verified.error()),
            "update does not match its signature: the trusted comment was changed");
}

TEST_F(Minisign, RefusesMalformedSignatureFiles) {
  const std::string good = signer_.sign(package_);
  const std::size_t second = good.find('\n') + 1;
  const std::size_t third = good.find('\n', second) + 1;
  const std::string signature_line = good.substr(second, third - second - 1);
  // "RUQ" is "ED": the same line with another algorithm name.
  std::string other_algorithm = good;
  other_algorithm.replace(second, 3, "RXh");
  const struct {
    const char* name;
    std::string text;
  } rows[] = {
      {"empty", ""},
      {"three lines", good.substr(0, third)},
      {"no untrusted comment", "comment\n" + good.substr(second)},
      {"no trusted comment prefix",
       good.substr(0, third) + "comment: x\n" + good.substr(good.rfind('\n', good.size() - 2) + 1)},
      {"signature line not base64", good.substr(0, second) + "!!!!" + good.substr(third - 1)},
      {"signature line cut short",
       good.substr(0, second) + signature_line.substr(0, 96) + good.substr(third - 1)},
      {"unknown algorithm", other_algorithm},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto signature = parse_minisign_signature(row.text);
    ASSERT_FALSE(signature);
    EXPECT_EQ(signature.error().kind, UpdaterErrorKind::InvalidSignature);
  }
}

}  // namespace
}  // namespace sorvanelle::updater
