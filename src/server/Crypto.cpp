/*
 * Hashes bytes with libcrypto and draws random tokens from the kernel; one hex encoder serves
 * both, so 32 bytes come out as 64 lower-case digits either way.
 */
#include "server/Crypto.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

#include <openssl/evp.h>

namespace quill {

namespace {
std::string Hex(const unsigned char* bytes, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 15];
  }
  return out;
}
}  // namespace

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return Hex(digest, length);
}

std::string NewToken() {
  unsigned char bytes[32];
  size_t got = 0;
  // getrandom may return fewer bytes than asked, or be interrupted by a signal, so the loop asks
  // for the rest until all 32 are filled.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no random bytes from the kernel");
    }
    got += static_cast<size_t>(n);
  }
  return Hex(bytes, sizeof bytes);
}

}  // namespace quill
