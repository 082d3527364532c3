// The MD5 digest, through OpenSSL: the hash that turns the Android ID into the consent service's
// test-device id. MD5 is used here as a name, never for security.
#pragma once

#include <string>
#include <string_view>

namespace mt {

// The digest of `bytes` as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);

}  // namespace mt
