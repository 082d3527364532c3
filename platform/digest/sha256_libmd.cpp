/*
 * Runs libmd's init, update and final steps in that order, then turns the fixed-size digest into
 * hex.
 */
#include <sha2.h>

#include "platform/digest/hex.h"
#include "platform/digest/sha256.h"

namespace mt {

std::string Sha256Hex(std::string_view bytes) {
  SHA2_CTX context;
  SHA256Init(&context);
  SHA256Update(&context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256Final(digest, &context);
  return HexOf(digest);
}

}  // namespace mt
