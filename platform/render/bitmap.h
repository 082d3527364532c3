// Bitmaps: pictures of pixels decoded from PNG bytes, for the user interface to show (an Image
// with a bitmap draws it over its rectangle).
//
//   Result<std::shared_ptr<const Bitmap>> picture =
//       DecodePng(bytes, {.maxWidth = 2048, .maxHeight = 2048});
//   if (!picture) Log::Warning("not shown: " + picture.error());
//
// Decoding is libpng's, never our own: every colour type, bit depth, interlacing and
// transparency form comes out as 8-bit RGBA with straight alpha, rows top to bottom (16-bit
// samples rounded to 8; no gamma correction: the file's samples are taken as sRGB).
//
// Memory follows the input. Before libpng sees the bytes, CheckPng walks the file's chunks: the
// header must come first and describe a picture within the limits (so a picture wider, higher
// or larger than the limits is refused before any pixel memory is taken), no chunk may claim
// more bytes than the file holds, the critical chunks' checksums must hold, and the file must
// reach its end chunk. libpng is then told to skip, unread, every chunk the game never uses
// (text, colour profiles, histograms, suggested palettes, Exif, timestamps and the like), so no
// chunk can make it allocate: a picture takes its pixels and a few kilobytes. A damaged
// signature, header, checksum or a truncated body refuses the bytes with the reason. A bitmap
// never changes once made; copies share it through shared_ptr.
//
// PngDecoder decodes in pieces, so that a large picture can be decoded across several frames
// without holding one up: each Step decodes until a given number of bytes of pixel rows has
// come out, except the step that reads the header, which takes (and clears) the picture's
// memory and stops there. It feeds libpng the image data 256 bytes at a time (which inflate to
// at most about 260 KB of rows), so a step overshoots its share by at most that much; every
// other chunk goes in whole, since libpng skips or reads it at once. The pieces are counted in
// bytes, not in time, so that a run decodes on the same frames on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/result/result.h"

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

struct PngHeader {
  int width = 0;
  int height = 0;
  size_t size = 0;  // bytes up to the end chunk's (anything after it is ignored)
};

using BitmapResult = Result<std::shared_ptr<const Bitmap>>;

// The cheap check of a whole file, without decoding any pixel: its header (within the limits)
// and the structure of every chunk, as described above.
Result<PngHeader> CheckPng(std::span<const std::byte> bytes, const PngLimits& limits = {});

// The picture, or the reason it is refused.
BitmapResult DecodePng(std::span<const std::byte> bytes, const PngLimits& limits = {});
// The same for a file's contents; a missing or unreadable file is refused with its reason.
BitmapResult LoadPngFile(const std::filesystem::path& file, const PngLimits& limits = {});

// One picture decoded a piece at a time. It keeps its own copy of the bytes.
//   PngDecoder decoder(bytes, limits);
//   while (!decoder.Step(1 << 20)) {}        // or one step a frame
//   BitmapResult picture = decoder.Take();
class PngDecoder {
 public:
  PngDecoder(std::span<const std::byte> bytes, const PngLimits& limits = {});
  ~PngDecoder();
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;

  // Decodes until `pixelBytes` more bytes of pixel rows came out (every pass of an interlaced
  // file counts); true once the decode is over (done or failed).
  bool Step(size_t pixelBytes);
  bool done() const;
  size_t pixelBytes() const;  // bytes of pixel rows so far
  // The picture or the reason, once done(); a failure ("not finished") before.
  BitmapResult Take();

  struct State;  // the decode's own (bitmap.cpp)

 private:
  std::unique_ptr<State> state_;
};

}  // namespace mt
