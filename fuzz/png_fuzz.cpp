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
  std::string error;
  auto bitmap =
      mt::DecodePng(std::as_bytes(std::span(data, size)), mt::Utils::kPictureLimits, &error);
  if (!bitmap) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (bitmap->width <= 0 || bitmap->height <= 0 || bitmap->width > 2048 || bitmap->height > 2048 ||
      bitmap->rgba.size() != size_t(bitmap->width) * size_t(bitmap->height) * 4)
    std::abort();
  return 0;
}
