// A promotion picture from any bytes: decoded by libpng within the promotion pictures' limits,
// or refused with a reason; a decoded bitmap holds exactly its pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "ads/inhouse/in_house.h"
#include "platform/render/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto bytes = std::as_bytes(std::span(data, size));
  auto decoded = mt::DecodePng(bytes, mt::Utils::kPictureLimits);
  // The cheap check at download never refuses what decodes.
  if (decoded && !mt::CheckPng(bytes, mt::Utils::kPictureLimits)) std::abort();
  if (!decoded) {
    if (decoded.error().empty()) std::abort();
    return 0;
  }
  const mt::Bitmap& bitmap = **decoded;
  if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.width > 2048 || bitmap.height > 2048 ||
      bitmap.rgba.size() != size_t(bitmap.width) * size_t(bitmap.height) * 4)
    std::abort();
  return 0;
}
