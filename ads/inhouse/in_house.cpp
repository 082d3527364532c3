/*
 * Names, writes and reads the files that in-house units keep in the data folder. A path is made
 * from the kind's name and, for a picture, the id as SafeFileId returns it, so a picture is found
 * again only under the kind and id it was stored with. WriteCacheFile stores bytes through a
 * temporary neighbour, and GetPromoSprite rebuilds the picture's path and decodes the file through
 * LoadPNG.
 */
#include "ads/inhouse/in_house.h"

#include <cstdint>
#include <cstdio>
#include <fstream>

#include "platform/engine/engine.h"

namespace mt {

const char* InHouseName(InHouse type) {
  switch (type) {
    case InHouse::TopBanner:
      return "TopBanner";
    case InHouse::SmartBanner:
      return "SmartBanner";
    case InHouse::Icon:
      return "Icon";
    case InHouse::Big:
      return "Big";
    case InHouse::Native:
      return "Native";
    case InHouse::InhouseAd:
      return "InhouseAd";
    case InHouse::AppOpen:
      return "AppOpen";
    case InHouse::LevelAd:
      return "LevelAd";
  }
  // Reached only by a number cast to the enumeration from outside its range, such as 8.
  return "Unknown";
}

namespace {

constexpr size_t kMaxIdInName = 120;  // bytes; keeps the whole name far below 255

bool Ordinary(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

}  // namespace

// "com.maker.farm" comes back unchanged, while "a/b" becomes "a_b~" and 16 hex digits. An empty id
// takes the second way too and gives "~" and the digits alone.
std::string Utils::SafeFileId(std::string_view id) {
  bool ordinary =
      !id.empty() && id.size() <= kMaxIdInName && id.find("..") == std::string_view::npos;
  for (char c : id) ordinary = ordinary && Ordinary(c);
  if (ordinary) return std::string(id);
  // Unsafe bytes become '_' and a digest of the whole id follows ("~" never occurs in an
  // ordinary id, so a made name cannot be an ordinary id's), so that two ids never share a file.
  std::string safe;
  // Dots are replaced here as well, so no ".." survives. The result has at most 120 + 17 = 137
  // bytes.
  for (char c : id.substr(0, kMaxIdInName)) safe += Ordinary(c) && c != '.' ? c : '_';
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  // Runs over the whole id, not the shortened text, so long ids with the same first 120 bytes
  // still get their own digests. The product wraps modulo 2^64, as FNV-1a intends.
  for (unsigned char c : id) hash = (hash ^ c) * 1099511628211ull;
  char digest[20];
  std::snprintf(digest, sizeof digest, "~%016llx", static_cast<unsigned long long>(hash));
  return safe + digest;
}

std::filesystem::path Utils::GetSettingsFilePath(Engine& engine, InHouse type) {
  const std::filesystem::path& folder = engine.device().dataFolder;
  // Joining onto an empty folder would give a path relative to the working directory.
  if (folder.empty()) return {};
  return folder / (std::string(InHouseName(type)) + "_MoreApps.json");
}

bool Utils::ConfigFileExists(Engine& engine, InHouse type) {
  std::filesystem::path file = GetSettingsFilePath(engine, type);
  // The error_code overload does not throw on a file system error; such a file counts as absent.
  std::error_code ignored;
  return !file.empty() && std::filesystem::is_regular_file(file, ignored);
}

std::filesystem::path Utils::GetImagePath(Engine& engine, InHouse type, const std::string& id) {
  const std::filesystem::path& folder = engine.device().dataFolder;
  if (folder.empty()) return {};
  return folder / (std::string(InHouseName(type)) + "Image" + SafeFileId(id) + ".png");
}

bool Utils::WriteCacheFile(const std::filesystem::path& file, std::string_view bytes,
                           std::string* error) {
  std::filesystem::path next = file;
  next += ".new";
  {
    std::ofstream out(next, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so the check that follows also catches a write that fails only
    // at that point, as on a full disk.
    out.close();
    if (!out) {
      if (error) *error = "cannot write '" + next.string() + "'";
      std::error_code ignored;
      std::filesystem::remove(next, ignored);
      return false;
    }
  }
  std::error_code renamed;
  std::filesystem::rename(next, file, renamed);
  if (renamed) {
    if (error) *error = "cannot replace '" + file.string() + "': " + renamed.message();
    // Reuses the error code, whose message has already been taken; a failure to remove is ignored.
    std::filesystem::remove(next, renamed);
    return false;
  }
  return true;
}

std::shared_ptr<const Bitmap> Utils::LoadPNG(const std::filesystem::path& filePath,
                                             std::string* error) {
  std::error_code ignored;
  if (filePath.empty() || !std::filesystem::is_regular_file(filePath, ignored)) {
    if (error) *error = "no picture file '" + filePath.string() + "'";
    return nullptr;
  }
  return LoadPngFile(filePath, kPictureLimits, error);
}

std::shared_ptr<const Bitmap> Utils::GetPromoSprite(Engine& engine, InHouse type,
                                                    const std::string& id, std::string* error) {
  return LoadPNG(GetImagePath(engine, type, id), error);
}

}  // namespace mt
