// The SHA-256 digest of some bytes, as 64 lower-case hex digits: a name for content (the same
// picture downloaded for several in-house units is decoded once), through OpenSSL on the desktop
// and libmd in the WebAssembly build, which has no OpenSSL.
#pragma once

#include <string>
#include <string_view>

namespace mt {

std::string Sha256Hex(std::string_view bytes);

}  // namespace mt
