#include "platform/render/bitmap.h"

#include <png.h>

#include <atomic>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>

namespace mt {
namespace {

std::shared_ptr<const Bitmap> Refuse(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return nullptr;
}

// One decode's state, reached from libpng's callbacks. Everything the decode owns lives here,
// made before libpng can jump back to the decode's set-up point on an error, so that the jump
// skips no destructor.
struct PngDecode {
  std::span<const std::byte> bytes;
  size_t position = 0;
  std::string error;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<png_bytep> rows;
  ~PngDecode() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

void ReadBytes(png_structp png, png_bytep out, size_t count) {
  auto* decode = static_cast<PngDecode*>(png_get_io_ptr(png));
  if (count > decode->bytes.size() - decode->position) png_error(png, "the file ends too early");
  std::memcpy(out, decode->bytes.data() + decode->position, count);
  decode->position += count;
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* decode = static_cast<PngDecode*>(png_get_error_ptr(png));
  decode->error = message ? message : "unknown libpng error";
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}  // damaged extras are dropped by libpng itself

}  // namespace

// libpng's full reader, asked for 8-bit RGBA whatever the file holds: palettes and low bit
// depths expanded, transparency chunks turned into alpha, 16-bit samples scaled (rounded) to
// 8, grey made RGB, an opaque alpha added where there is none, interlacing undone.
std::shared_ptr<const Bitmap> DecodePng(std::span<const std::byte> bytes, const PngLimits& limits,
                                        std::string* error) {
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
    return Refuse(error, "not a PNG file (no PNG signature)");
  PngDecode decode;
  decode.bytes = bytes;
  auto bitmap = std::make_shared<Bitmap>();
  decode.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode, OnError, OnWarning);
  if (!decode.png) return Refuse(error, "libpng could not start");
  decode.info = png_create_info_struct(decode.png);
  if (!decode.info) return Refuse(error, "libpng could not start");
  if (setjmp(png_jmpbuf(decode.png))) return Refuse(error, "damaged PNG data: " + decode.error);

  png_set_read_fn(decode.png, &decode, ReadBytes);
  png_set_chunk_malloc_max(decode.png, 8u * 1024u * 1024u);
  png_read_info(decode.png, decode.info);
  png_uint_32 width = png_get_image_width(decode.png, decode.info);
  png_uint_32 height = png_get_image_height(decode.png, decode.info);
  // Checked before any pixel memory is taken (reading the header allocates none).
  if (width > png_uint_32(limits.maxWidth) || height > png_uint_32(limits.maxHeight) ||
      size_t(width) * height > limits.maxPixels)
    return Refuse(error, "PNG picture of " + std::to_string(width) + "x" + std::to_string(height) +
                             " pixels is larger than the " + std::to_string(limits.maxWidth) + "x" +
                             std::to_string(limits.maxHeight) + " (" +
                             std::to_string(limits.maxPixels) + " pixels) allowed");

  int colorType = png_get_color_type(decode.png, decode.info);
  png_set_expand(decode.png);
  png_set_scale_16(decode.png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(decode.png);
  if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(decode.png, decode.info, PNG_INFO_tRNS))
    png_set_add_alpha(decode.png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(decode.png);
  png_read_update_info(decode.png, decode.info);
  size_t rowBytes = png_get_rowbytes(decode.png, decode.info);
  if (rowBytes != size_t(width) * 4) return Refuse(error, "PNG layout not understood");

  bitmap->width = int(width);
  bitmap->height = int(height);
  bitmap->rgba.resize(rowBytes * height);
  decode.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) decode.rows[y] = bitmap->rgba.data() + y * rowBytes;
  png_read_image(decode.png, decode.rows.data());
  png_read_end(decode.png, nullptr);

  static std::atomic<uint64_t> serials = 0;
  bitmap->serial = ++serials;
  return bitmap;
}

std::shared_ptr<const Bitmap> LoadPngFile(const std::filesystem::path& file,
                                          const PngLimits& limits, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Refuse(error, "cannot read '" + file.string() + "'");
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Refuse(error, "cannot read '" + file.string() + "'");
  return DecodePng(std::as_bytes(std::span(bytes)), limits, error);
}

}  // namespace mt
