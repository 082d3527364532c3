/*
 * Hashes a byte string in one OpenSSL call and spells the digest out as hexadecimal text.
 */
#include "platform/android/md5.h"

#include <openssl/evp.h>

#include <cassert>

#include <fmt/format.h>

namespace mt {

std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  int ok = EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
  assert(ok == 1 && size == 16 && "OpenSSL computes MD5 over memory without failing");
  (void)ok;
  std::string hex;
  hex.reserve(2 * size);
  // Two digits per byte, so 0x0a gives "0a" and the length stays 32.
  for (unsigned int i = 0; i < size; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

}  // namespace mt
