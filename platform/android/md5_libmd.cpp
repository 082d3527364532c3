// MD5 through libmd, for the WebAssembly build, which has no OpenSSL.
#include <md5.h>

#include <fmt/format.h>

#include "platform/android/md5.h"

namespace mt {

std::string Md5Hex(std::string_view bytes) {
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  uint8_t digest[MD5_DIGEST_LENGTH];
  MD5Final(digest, &context);
  std::string hex;
  hex.reserve(2 * MD5_DIGEST_LENGTH);
  for (uint8_t byte : digest) hex += fmt::format("{:02x}", byte);
  return hex;
}

}  // namespace mt
