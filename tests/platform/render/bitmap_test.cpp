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
    auto bitmap = DecodePng(ReadBytes(file));
    if (Corrupt(file)) {
      ++corrupt;
      EXPECT_FALSE(bitmap) << file.filename() << " is corrupt but was decoded";
      if (!bitmap) {
        EXPECT_FALSE(bitmap.error().empty()) << file.filename();
      }
    } else {
      ++valid;
      ASSERT_TRUE(bitmap) << file.filename() << ": " << bitmap.error();
      EXPECT_GT((*bitmap)->width, 0);
      EXPECT_EQ((*bitmap)->rgba.size(), size_t((*bitmap)->width) * size_t((*bitmap)->height) * 4)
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
    EXPECT_EQ((*a)->width, (*b)->width) << name;
    EXPECT_EQ((*a)->height, (*b)->height) << name;
    // 16-bit samples are brought to 8 bits by a path of libpng's that rounds an interlaced
    // pass's pixels apart: one step either way is the same picture.
    int tolerance = name.find("16") != std::string::npos ? 1 : 0;
    int worst = 0;
    for (size_t i = 0; i < std::min((*a)->rgba.size(), (*b)->rgba.size()); ++i)
      worst = std::max(worst, std::abs(int((*a)->rgba[i]) - int((*b)->rgba[i])));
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
      auto decoded = DecodePng(cut);
      EXPECT_FALSE(decoded) << file.filename() << " cut to " << keep << " bytes";
      if (!decoded) {
        EXPECT_FALSE(decoded.error().empty());
      }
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
    auto decoded = DecodePng(HeaderOnly(c.width, c.height), c.limits);
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.error().find("larger than"), std::string::npos)
        << c.width << "x" << c.height << ": " << decoded.error();
  }
}

TEST(Png, BytesThatAreNoPngAreRefused) {
  for (std::string text : {std::string(), std::string("GIF89a"), std::string("{\"a\":1}"),
                           std::string("\x89PNG\r\n\x1a\n", 8), std::string(64, '\0')}) {
    auto decoded = DecodePng(std::as_bytes(std::span(text)));
    ASSERT_FALSE(decoded) << text;
    EXPECT_FALSE(decoded.error().empty());
  }
  auto missing = LoadPngFile("/nonexistent/picture.png");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("cannot read"), std::string::npos);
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
  ASSERT_TRUE(rgba);
  EXPECT_EQ((*rgba)->width, 2);
  EXPECT_EQ((*rgba)->height, 2);
  EXPECT_EQ((*rgba)->rgba, (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 128,  //
                                                 0, 0, 255, 0, 9, 8, 7, 6}));
  auto grey = DecodePng(Encode(3, 1, 0, {{0, 100, 255}}));
  ASSERT_TRUE(grey);
  EXPECT_EQ((*grey)->rgba,
            (std::vector<uint8_t>{0, 0, 0, 255, 100, 100, 100, 255, 255, 255, 255, 255}));
  EXPECT_NE((*grey)->serial, (*rgba)->serial) << "every bitmap has its own serial";
}

std::vector<std::byte> FromHex(std::string_view hex) {
  std::vector<std::byte> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(std::byte(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// A small file whose chunk claims far more than the file holds must be refused from the claim,
// before anything the size of the claim is taken: 57 bytes whose suggested-palette chunk claims
// 1.5 GB, and the same claim made by every other kind of chunk libpng would take in whole.
TEST(Png, AChunkThatClaimsMoreThanTheFileHoldsIsRefusedFromItsLength) {
  std::vector<std::byte> reported = FromHex(
      "89504e470d0a1a0a0000000d49484452000000090000000902030000009dffee830000000467414d41000186"
      "a031e897005f00030073504c54");
  ASSERT_EQ(reported.size(), 57u);
  auto decoded = DecodePng(reported);
  ASSERT_FALSE(decoded);
  EXPECT_NE(decoded.error().find("sPLT chunk claims"), std::string::npos) << decoded.error();

  std::vector<std::byte> header(reported.begin(), reported.begin() + 33);  // signature, IHDR
  for (const char* type : {"tEXt", "zTXt", "iTXt", "eXIf", "iCCP", "IDAT", "abCd"}) {
    std::vector<std::byte> bytes = header;
    for (uint8_t b : {0x6b, 0x00, 0x00, 0x00}) bytes.push_back(std::byte(b));  // 1.8 GB
    for (const char* c = type; *c; ++c) bytes.push_back(std::byte(*c));
    bytes.resize(bytes.size() + 16, std::byte(0));
    auto refused = DecodePng(bytes);
    ASSERT_FALSE(refused) << type;
    EXPECT_NE(refused.error().find("more than the file holds"), std::string::npos)
        << type << ": " << refused.error();
  }
}

// The chunks the game never uses are skipped unread: a picture that carries large ones (whole,
// with good checksums, or damaged inside) decodes to its pixels all the same, and a damaged
// critical chunk still refuses the file.
TEST(Png, ChunksTheGameNeverUsesAreSkipped) {
  std::vector<std::byte> plain = Encode(2, 1, 6, {{1, 2, 3, 4, 5, 6, 7, 8}});
  auto expected = DecodePng(plain);
  ASSERT_TRUE(expected);
  std::vector<std::byte> head(plain.begin(), plain.begin() + 33);  // signature, IHDR
  std::vector<std::byte> rest(plain.begin() + 33, plain.end());
  std::vector<uint8_t> junk(300'000, 0xff);  // no valid text, profile or Exif
  std::vector<std::byte> extras = head;
  for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "eXIf", "sPLT", "gAMA", "tIME"})
    AppendChunk(extras, type, junk);
  extras.insert(extras.end(), rest.begin(), rest.end());
  auto decoded = DecodePng(extras);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ((*decoded)->rgba, (*expected)->rgba);

  std::vector<std::byte> damaged = plain;
  damaged[damaged.size() - 20] ^= std::byte(1);  // inside the image data chunk
  EXPECT_FALSE(DecodePng(damaged));
}

// Decoding in pieces gives the very pixels of a decode in one go, for every piece size, and a
// refused file is over at its first step.
TEST(Png, ADecodeInPiecesGivesTheSamePicture) {
  std::vector<std::vector<uint8_t>> rows;
  uint32_t noise = 1;  // pixels that do not compress, so that the file takes several pieces
  for (int y = 0; y < 40; ++y) {
    std::vector<uint8_t> row;
    for (int x = 0; x < 40 * 4; ++x)
      row.push_back(uint8_t((noise = noise * 1664525u + 1013904223u) >> 24));
    rows.push_back(row);
  }
  std::vector<std::byte> bytes = Encode(40, 40, 6, rows);
  auto whole = DecodePng(bytes);
  ASSERT_TRUE(whole);
  for (size_t piece : {size_t(1), size_t(160), size_t(1000), size_t(1) << 20}) {
    PngDecoder decoder(bytes);
    int steps = 1;
    while (!decoder.Step(piece)) ++steps;
    auto picture = decoder.Take();
    ASSERT_TRUE(picture) << piece << ": " << picture.error();
    EXPECT_EQ((*picture)->rgba, (*whole)->rgba) << piece;
    if (piece == 160) {
      EXPECT_GE(steps, 5) << "a step decodes a piece, not the whole file";
    }
  }
  PngDecoder refused(std::as_bytes(std::span("GIF89a", 6)));
  EXPECT_TRUE(refused.Step(1));
  EXPECT_FALSE(refused.Take());
}

}  // namespace
}  // namespace mt
