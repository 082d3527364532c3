// The kinds of in-house ad unit, and where a unit keeps its files.
//
// A kind's name is part of its cache file names, so the names are fixed. Files live in the
// application's persistent data folder:
//   <kind>_MoreApps.json          the stored descriptor (only Icon units write it)
//   <kind>Image<id>.png           a downloaded promotion picture, e.g. BigImagecom.maker.farm.png
// The id comes from a remote document, so it goes into the name only through SafeFileId: an
// ordinary package id (letters, digits, '.', '_', '-', not too long) is kept as it is, anything
// else is made safe and told apart by a digest, so that no id can name a path outside the
// folder or another kind's file.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/result/result.h"
#include "platform/render/bitmap.h"

namespace mt {

class Engine;

enum class InHouse {
  TopBanner = 0,
  SmartBanner = 1,
  Icon = 2,
  Big = 3,
  Native = 4,
  InhouseAd = 5,
  AppOpen = 6,
  LevelAd = 7
};

// "TopBanner", "SmartBanner", ... ("Unknown" for a value outside the enumeration).
const char* InHouseName(InHouse type);

class Utils {
 public:
  // The largest promotion picture shown; a bigger one is refused.
  static constexpr PngLimits kPictureLimits{
      .maxWidth = 2048, .maxHeight = 2048, .maxPixels = size_t(2048) * 2048};

  // The data folder joined with kind + "_MoreApps.json"; empty without a data folder.
  static std::filesystem::path GetSettingsFilePath(Engine& engine, InHouse type);
  static bool ConfigFileExists(Engine& engine, InHouse type);
  // The data folder joined with kind + "Image" + SafeFileId(id) + ".png"; empty without one.
  static std::filesystem::path GetImagePath(Engine& engine, InHouse type, const std::string& id);
  // `id` itself when it is an ordinary package id, else a safe name of its own.
  static std::string SafeFileId(std::string_view id);

  // Writes a cache file whole or not at all (beside it, then renamed over it); not flushed to
  // the disk, since a picture lost in a crash is fetched again at the next start.
  static Result<void> WriteCacheFile(const std::filesystem::path& file, std::string_view bytes);

  // The picture in the file, or why there is none (no file, or not a usable PNG).
  static BitmapResult LoadPNG(const std::filesystem::path& filePath);

  // At start, before any unit loads: removes the cached promotion pictures that no stored
  // descriptor names (left by a run that was killed before it could delete its own), and every
  // "<file>.new" of the data folder (a write that a kill cut short). Returns how many files went.
  static size_t SweepLeftovers(Engine& engine);
};

}  // namespace mt
