// PNG decoding through libpng: the PngSuite conformance files (every valid one decoded, and an
// interlaced file giving the very pixels of its plain twin; every corrupt one refused), bytes cut
// short, files that are no PNG, and pictures larger than the limits refused from their header.
#include "platform/render/bitmap.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mt {
namespace {

namespace fs = std::filesystem;

const fs::path kPngSuite = fs::path(MIROTALE_SOURCE_DIR) / "../shared/corpora/pngsuite";

std::vector<std::byte> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::byte> bytes(chars.size());
  std::transform(chars.begin(), chars.end(), bytes.begin(), [](char c) { return std::byte(c); });
  return bytes;
}

std::vector<fs::path> SuiteFiles() {
  std::vector<fs::path> files;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(kPngSuite, ignored))
    if (entry.path().extension() == ".png") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

bool Corrupt(const fs::path& file) {
  return file.filename().string().starts_with("x");
}

TEST(PngSuite, EveryValidFileDecodesAndEveryCorruptOneIsRefused) {
  std::vector<fs::path> files = SuiteFiles();
  if (files.empty()) GTEST_SKIP() << "no PngSuite at " << kPngSuite;
  int valid = 0, corrupt = 0;
  for (const fs::path& file : files) {
    std::string error;
    auto bitmap = DecodePng(ReadBytes(file), {}, &error);
    if (Corrupt(file)) {
      ++corrupt;
      EXPECT_EQ(bitmap, nullptr) << file.filename() << " is corrupt but was decoded";
      EXPECT_FALSE(error.empty()) << file.filename();
    } else {
      ++valid;
      ASSERT_NE(bitmap, nullptr) << file.filename() << ": " << error;
      EXPECT_GT(bitmap->width, 0);
      EXPECT_EQ(bitmap->rgba.size(), size_t(bitmap->width) * size_t(bitmap->height) * 4)
          << file.filename();
    }
  }
  EXPECT_GT(valid, 100);
  EXPECT_GT(corrupt, 10);
}

// "basi..." files are the interlaced forms of the "basn..." ones: one picture, two encodings.
TEST(PngSuite, AnInterlacedFileDecodesToThePixelsOfItsPlainTwin) {
  std::vector<fs::path> files = SuiteFiles();
  if (files.empty()) GTEST_SKIP() << "no PngSuite at " << kPngSuite;
  int pairs = 0;
  for (const fs::path& interlaced : files) {
    std::string name = interlaced.filename().string();
    if (!name.starts_with("basi")) continue;
    fs::path plain = interlaced.parent_path() / ("basn" + name.substr(4));
    if (!fs::exists(plain)) continue;
    auto a = DecodePng(ReadBytes(interlaced));
    auto b = DecodePng(ReadBytes(plain));
    ASSERT_TRUE(a && b) << name;
    EXPECT_EQ(a->width, b->width) << name;
    EXPECT_EQ(a->height, b->height) << name;
    // 16-bit samples are brought to 8 bits by a path of libpng's that rounds an interlaced
    // pass's pixels apart: one step either way is the same picture.
    int tolerance = name.find("16") != std::string::npos ? 1 : 0;
    int worst = 0;
    for (size_t i = 0; i < std::min(a->rgba.size(), b->rgba.size()); ++i)
      worst = std::max(worst, std::abs(int(a->rgba[i]) - int(b->rgba[i])));
    EXPECT_LE(worst, tolerance) << name << " differs from its plain twin";
    ++pairs;
  }
  EXPECT_GT(pairs, 10);
}

TEST(PngSuite, EveryValidFileCutShortIsRefused) {
  std::vector<fs::path> files = SuiteFiles();
  if (files.empty()) GTEST_SKIP() << "no PngSuite at " << kPngSuite;
  for (const fs::path& file : files) {
    if (Corrupt(file)) continue;
    std::vector<std::byte> bytes = ReadBytes(file);
    // Within the signature, just after the header, and halfway (inside the image data for
    // every file of the suite; a file cut after its data is whole, and may be read).
    for (size_t keep : {size_t(8), size_t(33), bytes.size() / 2}) {
      std::vector<std::byte> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(keep));
      std::string error;
      EXPECT_EQ(DecodePng(cut, {}, &error), nullptr)
          << file.filename() << " cut to " << keep << " bytes";
      EXPECT_FALSE(error.empty());
    }
  }
}

constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};

// A PNG chunk with its length and checksum.
void AppendChunk(std::vector<std::byte>& out, const char* type, const std::vector<uint8_t>& data) {
  auto put32 = [&out](uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(std::byte((v >> shift) & 0xff));
  };
  put32(uint32_t(data.size()));
  std::vector<uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  for (uint8_t b : typed) out.push_back(std::byte(b));
  put32(uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// A well-formed header for a picture of the given size, with a few bytes of image data.
std::vector<std::byte> HeaderOnly(uint32_t width, uint32_t height) {
  std::vector<std::byte> out;
  for (uint8_t b : kSignature) out.push_back(std::byte(b));
  std::vector<uint8_t> ihdr;
  for (uint32_t v : {width, height})
    for (int shift : {24, 16, 8, 0}) ihdr.push_back(uint8_t((v >> shift) & 0xff));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlacing
  AppendChunk(out, "IHDR", ihdr);
  AppendChunk(out, "IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  AppendChunk(out, "IEND", {});
  return out;
}

TEST(Png, PicturesLargerThanTheLimitsAreRefusedFromTheirHeader) {
  struct Case {
    uint32_t width, height;
    PngLimits limits;
  } cases[] = {
      {60000, 60000, {}},  // would take 14 GB of pixels
      {5000, 10, {}},
      {10, 5000, {}},
      {300, 300, {.maxWidth = 512, .maxHeight = 512, .maxPixels = 256 * 256}},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(DecodePng(HeaderOnly(c.width, c.height), c.limits, &error), nullptr);
    EXPECT_NE(error.find("larger than"), std::string::npos)
        << c.width << "x" << c.height << ": " << error;
  }
}

TEST(Png, BytesThatAreNoPngAreRefused) {
  for (std::string text : {std::string(), std::string("GIF89a"), std::string("{\"a\":1}"),
                           std::string("\x89PNG\r\n\x1a\n", 8), std::string(64, '\0')}) {
    std::string error;
    EXPECT_EQ(DecodePng(std::as_bytes(std::span(text)), {}, &error), nullptr) << text;
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_EQ(LoadPngFile("/nonexistent/picture.png", {}, &error), nullptr);
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

// A PNG of 8-bit samples in the given colour type (6: RGBA, 0: grey), rows unfiltered.
std::vector<std::byte> Encode(uint32_t width, uint32_t height, uint8_t colorType,
                              const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<std::byte> out;
  for (uint8_t b : kSignature) out.push_back(std::byte(b));
  std::vector<uint8_t> ihdr;
  for (uint32_t v : {width, height})
    for (int shift : {24, 16, 8, 0}) ihdr.push_back(uint8_t((v >> shift) & 0xff));
  ihdr.insert(ihdr.end(), {8, colorType, 0, 0, 0});
  AppendChunk(out, "IHDR", ihdr);
  std::vector<uint8_t> raw;
  for (const auto& row : rows) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), row.begin(), row.end());
  }
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  compress(packed.data(), &packedSize, raw.data(), uLong(raw.size()));
  packed.resize(packedSize);
  AppendChunk(out, "IDAT", packed);
  AppendChunk(out, "IEND", {});
  return out;
}

TEST(Png, DecodesToStraightRgbaRowsTopToBottom) {
  auto rgba =
      DecodePng(Encode(2, 2, 6, {{255, 0, 0, 255, 0, 255, 0, 128}, {0, 0, 255, 0, 9, 8, 7, 6}}));
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba->width, 2);
  EXPECT_EQ(rgba->height, 2);
  EXPECT_EQ(rgba->rgba, (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 128,  //
                                              0, 0, 255, 0, 9, 8, 7, 6}));
  auto grey = DecodePng(Encode(3, 1, 0, {{0, 100, 255}}));
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->rgba,
            (std::vector<uint8_t>{0, 0, 0, 255, 100, 100, 100, 255, 255, 255, 255, 255}));
  EXPECT_NE(grey->serial, rgba->serial) << "every bitmap has its own serial";
}

}  // namespace
}  // namespace mt
