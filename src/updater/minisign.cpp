#include "updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace sorvanelle::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Lines split on "\n" with a trailing "\r" dropped; a final line break is
// optional.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Strict standard base64 with padding, decoding to exactly `size` bytes.
std::optional<std::vector<std::uint8_t>> decode_exact(std::string_view text, std::size_t size) {
  std::vector<std::uint8_t> out(size + 1);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size() || length != size) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

bool crypto_ready() {
  return sodium_init() >= 0;
}

}  // namespace

std::string key_id_text(const MinisignKeyId& key_id) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (auto byte = key_id.rbegin(); byte != key_id.rend(); ++byte) {
    text += kDigits[*byte >> 4];
    text += kDigits[*byte & 0x0f];
  }
  return text;
}

Result<MinisignPublicKey, UpdaterError> parse_minisign_public_key(std::string_view file_text) {
  const auto refuse = [](std::string detail) {
    return fail(UpdaterError{UpdaterErrorKind::InvalidSettings, std::move(detail)});
  };
  if (!crypto_ready()) return refuse("the crypto library did not start");
  const auto lines = split_lines(file_text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return refuse("the public key is not a minisign public-key file");
  }
  const auto decoded = decode_exact(lines[1], 2 + 8 + 32);
  if (!decoded || (*decoded)[0] != 'E' || (*decoded)[1] != 'd') {
    return refuse("the public key line is not an Ed25519 minisign key");
  }
  MinisignPublicKey key;
  std::copy_n(decoded->begin() + 2, 8, key.key_id.begin());
  std::copy_n(decoded->begin() + 10, 32, key.key.begin());
  return key;
}

Result<MinisignSignature, UpdaterError> parse_minisign_signature(std::string_view file_text) {
  const auto refuse = [](std::string detail) {
    return fail(UpdaterError{UpdaterErrorKind::InvalidSignature, std::move(detail)});
  };
  if (!crypto_ready()) return refuse("the crypto library did not start");
  const auto lines = split_lines(file_text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix)) {
    return refuse("not a minisign signature file");
  }
  const auto decoded = decode_exact(lines[1], 2 + 8 + 64);
  if (!decoded) return refuse("the signature line is malformed");
  MinisignSignature signature;
  const char first = static_cast<char>((*decoded)[0]);
  const char second = static_cast<char>((*decoded)[1]);
  if (first == 'E' && second == 'D') {
    signature.algorithm = MinisignAlgorithm::Prehashed;
  } else if (first == 'E' && second == 'd') {
    signature.algorithm = MinisignAlgorithm::Legacy;
  } else {
    return refuse("unknown signature algorithm");
  }
  std::copy_n(decoded->begin() + 2, 8, signature.key_id.begin());
  std::copy_n(decoded->begin() + 10, 64, signature.signature.begin());
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  const auto global = decode_exact(lines[3], 64);
  if (!global) return refuse("the global signature line is malformed");
  std::copy(global->begin(), global->end(), signature.global_signature.begin());
  return signature;
}

Result<void, UpdaterError> verify_minisign(const MinisignPublicKey& key,
                                           const MinisignSignature& signature,
                                           std::string_view bytes) {
  if (!crypto_ready()) {
    return fail(
        UpdaterError{UpdaterErrorKind::InvalidSignature, "the crypto library did not start"});
  }
  if (signature.key_id != key.key_id) {
    return fail(UpdaterError{UpdaterErrorKind::WrongKey,
                             "signed by key " + key_id_text(signature.key_id) +
                                 ", trusted key is " + key_id_text(key.key_id)});
  }
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  int verified = -1;
  if (signature.algorithm == MinisignAlgorithm::Prehashed) {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    static_assert(crypto_generichash_BYTES_MAX == 64, "minisign prehashes with BLAKE2b-512");
    if (crypto_generichash(digest.data(), digest.size(), data, bytes.size(), nullptr, 0) != 0) {
      return fail(UpdaterError{UpdaterErrorKind::SignatureMismatch, "hashing failed"});
    }
    verified = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(),
                                           key.key.data());
  } else {
    verified =
        crypto_sign_verify_detached(signature.signature.data(), data, bytes.size(), key.key.data());
  }
  if (verified != 0) {
    return fail(UpdaterError{UpdaterErrorKind::SignatureMismatch, "the package was changed"});
  }
  // The trusted comment is covered by the global signature only; checking it
  // keeps a signed comment from being swapped for another.
  std::string global_message(signature.signature.begin(), signature.signature.end());
  global_message += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(global_message.data()),
                                  global_message.size(), key.key.data()) != 0) {
    return fail(
        UpdaterError{UpdaterErrorKind::SignatureMismatch, "the trusted comment was changed"});
  }
  return {};
}

}  // namespace sorvanelle::updater
