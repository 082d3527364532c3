// MD5 through libmd, for the WebAssembly build, which has no OpenSSL.
#include <md5.h>

#include "platform/android/md5.h"
#include "platform/digest/hex.h"

namespace mt {

std::string Md5Hex(std::string_view bytes) {
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  uint8_t digest[MD5_DIGEST_LENGTH];
  MD5Final(digest, &context);
  return HexOf(digest);
}

}  // namespace mt
