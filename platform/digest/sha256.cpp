/*
 * Hashes in one OpenSSL call, which sets `size`, the part of the buffer that HexOf reads.
 */
#include "platform/digest/sha256.h"

#include <openssl/evp.h>

#include "platform/digest/hex.h"

namespace mt {

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  return HexOf({digest, size});
}

}  // namespace mt
