#pragma once
// Minisign public keys and signatures, and their check with libsodium.
//
// A signature file has four lines: an untrusted comment, the signature line
// (base64 of a 2-byte algorithm, the signer's 8-byte key id and a 64-byte
// Ed25519 signature), "trusted comment: " with a text, and the global
// signature (base64 of 64 bytes) over the signature bytes followed by that
// text. Algorithm "ED" signs the BLAKE2b-512 digest of the file (what
// minisign writes by default); "Ed" signs the file itself (its legacy form).
// A public-key file has an untrusted comment and the key line: base64 of
// "Ed", the key id and the 32-byte key.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "updater/updater_error.h"

namespace sorvanelle::updater {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

enum class MinisignAlgorithm {
  Prehashed,  // "ED": over the BLAKE2b-512 digest of the bytes
  Legacy,     // "Ed": over the bytes themselves
};

struct MinisignSignature {
  MinisignAlgorithm algorithm = MinisignAlgorithm::Prehashed;
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// The key id as minisign prints it: 16 upper-case hexadecimal digits of the
// 8 bytes read as a little-endian number.
std::string key_id_text(const MinisignKeyId& key_id);

// From the text of a public-key file; fails with InvalidSettings, since the
// key is built into the program.
Result<MinisignPublicKey, UpdaterError> parse_minisign_public_key(std::string_view file_text);

// From the text of a signature file; fails with InvalidSignature.
Result<MinisignSignature, UpdaterError> parse_minisign_signature(std::string_view file_text);

// Checks that `signature` was made by `key` over exactly `bytes`, and that
// its trusted comment is the one signed with it. WrongKey when the key ids
// differ; SignatureMismatch when either signature does not verify.
Result<void, UpdaterError> verify_minisign(const MinisignPublicKey& key,
                                           const MinisignSignature& signature,
                                           std::string_view bytes);

}  // namespace sorvanelle::updater
