// Bitmaps: pictures of pixels decoded from PNG bytes, for the user interface to show (an Image
// with a bitmap draws it over its rectangle).
//
//   std::string why;
//   auto picture = DecodePng(bytes, {.maxWidth = 2048, .maxHeight = 2048}, &why);
//   if (!picture) Log::Warning("not shown: " + why);
//
// Decoding is libpng's, never our own: every colour type, bit depth, interlacing and
// transparency form comes out as 8-bit RGBA with straight alpha, rows top to bottom (16-bit
// samples rounded to 8; no gamma correction: the file's samples are taken as sRGB). The header is
// read first and a picture wider, higher or larger than the limits is refused before any pixel
// memory is taken, so a small hostile file cannot ask for gigabytes. A damaged signature, header,
// checksum or a truncated body refuses the bytes with libpng's reason. A bitmap never changes once
// made; copies share it through shared_ptr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mt {

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
  // Unique for every bitmap made in this process, so that a drawing backend's cache cannot take
  // a new bitmap at a freed one's address for the old one.
  uint64_t serial = 0;
};

struct PngLimits {
  int maxWidth = 4096;  // pixels
  int maxHeight = 4096;
  size_t maxPixels = size_t(4096) * 4096;
};

// The picture, or nullptr with the reason in `error` (when not null).
std::shared_ptr<const Bitmap> DecodePng(std::span<const std::byte> bytes,
                                        const PngLimits& limits = {}, std::string* error = nullptr);
// The same for a file's contents; a missing or unreadable file is refused with its reason.
std::shared_ptr<const Bitmap> LoadPngFile(const std::filesystem::path& file,
                                          const PngLimits& limits = {},
                                          std::string* error = nullptr);

}  // namespace mt
