#include "platform/sha256.h"

#include <errno.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/posix/errno_text.h"
#include "platform/posix/sha256_descriptor.h"

namespace sorvanelle::platform {
namespace {

struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

constexpr std::size_t kPieceSize = 64 * 1024;

}  // namespace

namespace posix {

Result<Sha256Digest, std::string> sha256_descriptor(int fd) {
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return fail(std::string("OpenSSL could not start a SHA-256 digest"));
  }
  std::vector<unsigned char> piece(kPieceSize);
  off_t offset = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, piece.data(), piece.size(), offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    if (got == 0) break;
    offset += got;
    if (EVP_DigestUpdate(context.get(), piece.data(), static_cast<std::size_t>(got)) != 1) {
      return fail(std::string("OpenSSL could not update a SHA-256 digest"));
    }
  }
  Sha256Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) {
    return fail(std::string("OpenSSL could not finish a SHA-256 digest"));
  }
  return digest;
}

}  // namespace posix

Result<Sha256Digest, std::string> sha256_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(posix::errno_text(errno));
  FdCloser closer{fd};
  return posix::sha256_descriptor(fd);
}

}  // namespace sorvanelle::platform
