/*
 * Builds the names of the promotion units' cache files, and writes, reads and clears those files.
 * A name starts with InHouseName's text, and a picture's also carries the id as SafeFileId returns
 * it. SweepLeftovers takes picture names apart again, so the builders and the sweep must change
 * together. Without a data folder the path builders return an empty path, which has to be tested
 * before use.
 */
#include "ads/inhouse/in_house.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "ads/inhouse/cross_promo_descriptor.h"

#include "platform/engine/engine.h"
#include "platform/log/log.h"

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
  return "Unknown";
}

namespace {

// The longest picture name is then 157 bytes: "SmartBanner" 11, "Image" 5, the cut id 120, "~" and
// digest 17, ".png" 4. WriteCacheFile adds 4 more for ".new".
constexpr size_t kMaxIdInName = 120;  // bytes; keeps the whole name far below 255

bool Ordinary(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

}  // namespace

std::string Utils::SafeFileId(std::string_view id) {
  bool ordinary =
      !id.empty() && id.size() <= kMaxIdInName && id.find("..") == std::string_view::npos;
  for (char c : id) ordinary = ordinary && Ordinary(c);
  if (ordinary) return std::string(id);
  // Unsafe bytes become '_' and a digest of the whole id follows ("~" never occurs in an
  // ordinary id, so a made name cannot be an ordinary id's), so that two ids never share a file.
  std::string safe;
  // Dots are replaced too, so "a/..b" becomes "a___b" before its digest. The cut applies only
  // here: the hash below runs over the whole id, which tells apart long ids that differ after byte
  // 120.
  for (char c : id.substr(0, kMaxIdInName)) safe += Ordinary(c) && c != '.' ? c : '_';
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  // The unsigned type keeps bytes above 127 from being sign-extended, so an id hashes to the same
  // name on every platform.
  for (unsigned char c : id) hash = (hash ^ c) * 1099511628211ull;
  char digest[20];
  std::snprintf(digest, sizeof digest, "~%016llx", static_cast<unsigned long long>(hash));
  return safe + digest;
}

std::filesystem::path Utils::GetSettingsFilePath(Engine& engine, InHouse type) {
  const std::filesystem::path& folder = engine.device().dataFolder;
  if (folder.empty()) return {};
  return folder / (std::string(InHouseName(type)) + "_MoreApps.json");
}

bool Utils::ConfigFileExists(Engine& engine, InHouse type) {
  std::filesystem::path file = GetSettingsFilePath(engine, type);
  std::error_code ignored;
  return !file.empty() && std::filesystem::is_regular_file(file, ignored);
}

std::filesystem::path Utils::GetImagePath(Engine& engine, InHouse type, const std::string& id) {
  const std::filesystem::path& folder = engine.device().dataFolder;
  if (folder.empty()) return {};
  return folder / (std::string(InHouseName(type)) + "Image" + SafeFileId(id) + ".png");
}

Result<void> Utils::WriteCacheFile(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::path next = file;
  next += ".new";
  {
    std::ofstream out(next, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so a full disk may show only now; the stream is tested after
    // this and before the rename.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(next, ignored);
      return Failure("cannot write '" + next.string() + "'");
    }
  }
  std::error_code renamed;
  std::filesystem::rename(next, file, renamed);
  if (renamed) {
    // The message is built first because the remove below reuses `renamed` and overwrites the
    // reason.
    std::string why = "cannot replace '" + file.string() + "': " + renamed.message();
    std::filesystem::remove(next, renamed);
    return Failure(why);
  }
  return {};
}

BitmapResult Utils::LoadPNG(const std::filesystem::path& filePath) {
  std::error_code ignored;
  if (filePath.empty() || !std::filesystem::is_regular_file(filePath, ignored))
    return Failure("no picture file '" + filePath.string() + "'");
  return LoadPngFile(filePath, kPictureLimits);
}

size_t Utils::SweepLeftovers(Engine& engine) {
  const std::filesystem::path& folder = engine.device().dataFolder;
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return 0;
  // The ids every stored descriptor names; a picture of any kind for one of them is kept.
  std::set<std::string> named;
  // Relies on LevelAd being the last kind and the values having no gaps; a kind added after it
  // would be missed here and in the loop below.
  for (int kind = 0; kind <= int(InHouse::LevelAd); ++kind) {
    std::filesystem::path stored = GetSettingsFilePath(engine, InHouse(kind));
    std::string text;
    if (std::ifstream in{stored, std::ios::binary}) {
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      continue;
    }
    // Ids are stored in their file-name form, since they are compared with text cut from file
    // names. A descriptor that does not parse names nothing.
    if (auto descriptor = CrossPromoDescriptors::ParseResponse(text))
      for (const AppItem& item : descriptor->Items) named.insert(SafeFileId(item.Id));
  }
  // Files are gathered first and removed later, because whether a running directory iterator
  // notices a removal is unspecified.
  std::vector<std::filesystem::path> leftovers;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::error_code ignored;
    if (!entry.is_regular_file(ignored)) continue;
    std::string name = entry.path().filename().string();
    if (name.ends_with(".new")) {
      leftovers.push_back(entry.path());
      continue;
    }
    if (!name.ends_with(".png")) continue;
    for (int kind = 0; kind <= int(InHouse::LevelAd); ++kind) {
      std::string prefix = std::string(InHouseName(InHouse(kind))) + "Image";
      if (!name.starts_with(prefix)) continue;
      // "BigImagecom.maker.farm.png" has 26 characters; less 8 for the prefix and 4 for ".png", 14
      // remain: "com.maker.farm". The prefix ends in "Image" and cannot overlap ".png", so the
      // length never goes below zero.
      std::string id = name.substr(prefix.size(), name.size() - prefix.size() - 4);
      if (!named.contains(id)) leftovers.push_back(entry.path());
      break;
    }
  }
  size_t removed = 0;
  for (const std::filesystem::path& file : leftovers) {
    std::error_code ignored;
    if (std::filesystem::remove(file, ignored)) ++removed;
  }
  if (removed > 0)
    Log::Info("CrossPromo: removed " + std::to_string(removed) +
              " leftover files of an earlier run from '" + folder.string() + "'");
  return removed;
}

}  // namespace mt
