/*
 * Hashes the whole input with one OpenSSL call and passes the 16 raw digest bytes to HexOf, whose
 * text is the result.
 */
#include "platform/android/md5.h"

#include <openssl/evp.h>

#include <cassert>

#include "platform/digest/hex.h"

namespace mt {

std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  int ok = EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
  assert(ok == 1 && size == 16 && "OpenSSL computes MD5 over memory without failing");
  (void)ok;
  return HexOf({digest, size});
}

}  // namespace mt
