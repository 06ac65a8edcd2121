/*
 * Hashes a whole in-memory byte string with one OpenSSL call and spells out the digest in
 * hexadecimal.
 */
#include "pdf/fingerprint.h"

#include <openssl/evp.h>

namespace qm::pdf {

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first, and zeros are kept: byte 0x0A gives "0a".
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xF];
  }
  return out;
}

}  // namespace qm::pdf
