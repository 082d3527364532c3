#include "platform/render/bitmap.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace mt {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};

// The chunks libpng knows that the game never uses: skipped unread, so that none of them can
// make libpng allocate (a text chunk may claim gigabytes). tRNS is kept: it is transparency.
constexpr png_byte kUnusedChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0"
    "sTER\0tEXt\0tIME\0zTXt\0acTL\0fcTL\0fdAT";
constexpr int kUnusedChunkCount = int(sizeof kUnusedChunks / 5);

uint32_t Read32(const std::byte* at) {
  return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

std::string LimitsText(const PngLimits& limits) {
  return std::to_string(limits.maxWidth) + "x" + std::to_string(limits.maxHeight) + " (" +
         std::to_string(limits.maxPixels) + " pixels)";
}

}  // namespace

Result<PngHeader> CheckPng(std::span<const std::byte> bytes, const PngLimits& limits) {
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
    return Failure("not a PNG file (no PNG signature)");
  size_t at = 8;
  PngHeader header;
  bool headerSeen = false;
  bool dataSeen = false;
  for (;;) {
    if (bytes.size() - at < 8) return Failure("damaged PNG data: the file ends too early");
    uint32_t length = Read32(bytes.data() + at);
    const std::byte* type = bytes.data() + at + 4;
    char name[5] = {char(type[0]), char(type[1]), char(type[2]), char(type[3]), 0};
    for (char c : std::string_view(name, 4))
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
        return Failure("damaged PNG data: a chunk has no valid name");
    // No chunk may claim more than the bytes that arrived (its length, name and checksum).
    if (length > 0x7fffffffu || uint64_t(length) + 12 > bytes.size() - at)
      return Failure("damaged PNG data: the " + std::string(name) + " chunk claims " +
                     std::to_string(length) + " bytes, more than the file holds");
    const std::byte* data = type + 4;
    std::string_view chunk(name, 4);
    bool critical = name[0] >= 'A' && name[0] <= 'Z';
    if (!headerSeen) {
      if (chunk != "IHDR" || length != 13) return Failure("damaged PNG data: no header chunk");
      headerSeen = true;
      uint32_t width = Read32(data);
      uint32_t height = Read32(data + 4);
      if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        return Failure("damaged PNG data: the header gives a size of " + std::to_string(width) +
                       "x" + std::to_string(height));
      if (width > uint32_t(limits.maxWidth) || height > uint32_t(limits.maxHeight) ||
          uint64_t(width) * height > limits.maxPixels)
        return Failure("PNG picture of " + std::to_string(width) + "x" + std::to_string(height) +
                       " pixels is larger than the " + LimitsText(limits) + " allowed");
      header = {int(width), int(height)};
    }
    if (critical) {
      uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), uInt(length + 4));
      if (crc != Read32(data + length))
        return Failure("damaged PNG data: the " + std::string(name) + " chunk's checksum is wrong");
    }
    if (chunk == "IDAT") dataSeen = true;
    at += size_t(length) + 12;
    if (chunk == "IEND") break;
  }
  if (!dataSeen) return Failure("damaged PNG data: no image data");
  header.size = at;
  return header;
}

// One decode's state, reached from libpng's callbacks. Everything the decode owns lives here,
// made before libpng can jump back to a step's set-up point on an error, so that the jump skips
// no destructor.
struct PngDecoder::State {
  std::vector<std::byte> bytes;
  PngLimits limits;
  size_t position = 0;
  std::string error;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::shared_ptr<Bitmap> bitmap;
  size_t rowBytes = 0;
  size_t produced = 0;  // bytes of pixel rows so far
  // The byte ranges of the image data chunks: only these are fed in pieces (what they inflate
  // to is what a step bounds); every other chunk goes to libpng whole, which skips or reads it
  // at once.
  std::vector<std::pair<size_t, size_t>> imageData;
  bool pixelsTaken = false;  // the header was read and the picture's memory taken in this step
  bool finished = false;     // libpng reached the end chunk
  bool over = false;         // finished, or failed (error set)
  ~State() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

namespace {

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngDecoder::State*>(png_get_error_ptr(png));
  if (state->error.empty()) state->error = message ? message : "unknown libpng error";
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}  // damaged extras are dropped by libpng itself

// libpng asked for 8-bit RGBA whatever the file holds: palettes and low bit depths expanded,
// transparency chunks turned into alpha, 16-bit samples scaled (rounded) to 8, grey made RGB,
// an opaque alpha added where there is none, interlacing undone. The pixels are taken here,
// once the header has been read (and was checked within the limits before).
void OnInfo(png_structp png, png_infop info) {
  auto* state = static_cast<PngDecoder::State*>(png_get_progressive_ptr(png));
  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  if (width > png_uint_32(state->limits.maxWidth) ||
      height > png_uint_32(state->limits.maxHeight) ||
      size_t(width) * height > state->limits.maxPixels) {
    state->error = "PNG picture of " + std::to_string(width) + "x" + std::to_string(height) +
                   " pixels is larger than the " + LimitsText(state->limits) + " allowed";
    png_error(png, state->error.c_str());
  }
  int colorType = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  state->rowBytes = png_get_rowbytes(png, info);
  if (state->rowBytes != size_t(width) * 4) {
    state->error = "PNG layout not understood";
    png_error(png, state->error.c_str());
  }
  state->bitmap->width = int(width);
  state->bitmap->height = int(height);
  state->bitmap->rgba.assign(state->rowBytes * height, 0);
  state->pixelsTaken = true;
}

void OnRow(png_structp png, png_bytep row, png_uint_32 number, int /*pass*/) {
  auto* state = static_cast<PngDecoder::State*>(png_get_progressive_ptr(png));
  if (!row || number >= png_uint_32(state->bitmap->height)) return;
  state->produced += state->rowBytes;
  png_progressive_combine_row(png, state->bitmap->rgba.data() + number * state->rowBytes, row);
}

void OnEnd(png_structp png, png_infop) {
  static_cast<PngDecoder::State*>(png_get_progressive_ptr(png))->finished = true;
}

// One call into libpng's progressive reader; its own function, so that nothing with a
// destructor lives between the set-up point and a jump back to it.
bool Feed(PngDecoder::State& state, size_t count) {
  if (setjmp(png_jmpbuf(state.png))) return false;
  png_process_data(state.png, state.info,
                   reinterpret_cast<png_bytep>(state.bytes.data() + state.position), count);
  return true;
}

}  // namespace

PngDecoder::PngDecoder(std::span<const std::byte> bytes, const PngLimits& limits)
    : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.limits = limits;
  state.bitmap = std::make_shared<Bitmap>();
  Result<PngHeader> checked = CheckPng(bytes, limits);
  if (!checked) {
    state.error = checked.error();
    state.over = true;
    return;
  }
  state.bytes.assign(bytes.begin(), bytes.begin() + ptrdiff_t(checked->size));
  for (size_t at = 8; at + 8 <= state.bytes.size();) {
    size_t end = at + 12 + Read32(state.bytes.data() + at);
    if (std::memcmp(state.bytes.data() + at + 4, "IDAT", 4) == 0) {
      if (!state.imageData.empty() && state.imageData.back().second == at)
        state.imageData.back().second = end;
      else
        state.imageData.emplace_back(at, end);
    }
    at = end;
  }
  state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  if (state.png) state.info = png_create_info_struct(state.png);
  if (!state.png || !state.info) {
    state.error = "libpng could not start";
    state.over = true;
    return;
  }
  if (setjmp(png_jmpbuf(state.png))) {
    state.over = true;
    return;
  }
  png_set_chunk_malloc_max(state.png, 8u * 1024u * 1024u);
  png_set_keep_unknown_chunks(state.png, PNG_HANDLE_CHUNK_NEVER, kUnusedChunks, kUnusedChunkCount);
  png_set_progressive_read_fn(state.png, &state, OnInfo, OnRow, OnEnd);
}

PngDecoder::~PngDecoder() = default;

bool PngDecoder::Step(size_t pixelBytes) {
  constexpr size_t kPiece = 256;  // bytes of the file fed to libpng at a time
  State& state = *state_;
  if (state.over) return true;
  size_t target = state.produced + std::min(pixelBytes, SIZE_MAX - state.produced);
  while (!state.over && state.produced < target) {
    size_t count = state.bytes.size() - state.position;
    for (const auto& [start, end] : state.imageData) {
      if (state.position < start) {
        count = start - state.position;  // the chunks before the next image data, whole
        break;
      }
      if (state.position < end) {
        count = std::min(kPiece, end - state.position);
        break;
      }
    }
    if (!Feed(state, count)) {
      if (state.error.empty()) state.error = "unknown libpng error";
      state.over = true;
      break;
    }
    state.position += count;
    if (state.finished) {
      state.over = true;
    } else if (state.position == state.bytes.size()) {
      state.error = "the file ends too early";
      state.over = true;
    }  // Taking (and clearing) the picture's memory is a step's work of its own: the rows start
    // at the next step.
    if (std::exchange(state.pixelsTaken, false)) break;
  }
  if (state.over) {
    // The decode's memory goes at once; only the picture (or the reason) is kept.
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    std::vector<std::byte>().swap(state.bytes);
  }
  return state.over;
}

bool PngDecoder::done() const {
  return state_->over;
}

size_t PngDecoder::pixelBytes() const {
  return state_->produced;
}

BitmapResult PngDecoder::Take() {
  State& state = *state_;
  if (!state.over) return Failure("the decode has not finished");
  if (!state.finished || !state.error.empty()) {
    const std::string& why = state.error;
    // The check's own reasons are complete sentences; libpng's get a prefix.
    if (why.starts_with("not a PNG") || why.starts_with("damaged PNG") ||
        why.starts_with("PNG picture of") || why == "libpng could not start")
      return Failure(why);
    return Failure("damaged PNG data: " + why);
  }
  static std::atomic<uint64_t> serials = 0;
  state.bitmap->serial = ++serials;
  std::shared_ptr<const Bitmap> picture = std::move(state.bitmap);
  return picture;
}

BitmapResult DecodePng(std::span<const std::byte> bytes, const PngLimits& limits) {
  PngDecoder decoder(bytes, limits);
  while (!decoder.Step(SIZE_MAX)) {
  }
  return decoder.Take();
}

BitmapResult LoadPngFile(const std::filesystem::path& file, const PngLimits& limits) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Failure("cannot read '" + file.string() + "'");
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Failure("cannot read '" + file.string() + "'");
  return DecodePng(std::as_bytes(std::span(bytes)), limits);
}

}  // namespace mt
