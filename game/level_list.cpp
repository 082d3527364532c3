/*
 * Turns a level list, or a folder of SVG files, into LevelEntry records in level order.
 * LoadLevelList chooses the route: an absent list goes to LevelsOfFolder, while a present one is
 * read whole, looked up among the kept lists and parsed only on a miss. ParseLevelList passes each
 * item to ReadEntry, and the first reason that comes back empties the whole result.
 */
#include "game/level_list.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game/kept_files.h"
#include "platform/log/log.h"

namespace mt {
namespace {

// Why the entry cannot be used, or nullopt when it can (then `entry` holds it).
std::optional<std::string> ReadEntry(const nlohmann::json& item, LevelEntry& entry) {
  if (!item.is_object()) return "is not an object";
  auto file = item.find("file");
  if (file == item.end() || !file->is_string() || file->get<std::string>().empty())
    return "has no \"file\" text";
  entry.file = file->get<std::string>();
  // "." and ".." hold no separator, so they need their own test; "a/b.svg" and "a\b.svg" both fail
  // the first one, whatever the platform.
  if (entry.file.find_first_of("/\\") != std::string::npos || entry.file == "." ||
      entry.file == "..")
    return "names a \"file\" outside the list's folder";
  if (auto title = item.find("title"); title != item.end()) {
    if (!title->is_string()) return "has a \"title\" that is not text";
    entry.title = title->get<std::string>();
  }
  if (auto cash = item.find("Cash"); cash != item.end()) {
    if (!cash->is_number_integer()) return "has a \"Cash\" that is not a whole number";
    // The parser holds non-negative integers as unsigned, so the range is tested in the type held.
    // Read as int64_t first, 18446744073709551615 would turn into -1 and pass.
    if (cash->is_number_unsigned()
            ? cash->get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())
            : (cash->get<int64_t>() < std::numeric_limits<int32_t>::min() ||
               cash->get<int64_t>() > std::numeric_limits<int32_t>::max()))
      return "has a \"Cash\" outside the 32-bit range";
    entry.Cash = int32_t(cash->get<int64_t>());
  }
  if (auto delay = item.find("OnInitDelayTimer"); delay != item.end()) {
    if (!delay->is_number()) return "has an \"OnInitDelayTimer\" that is not a number";
    float seconds = float(delay->get<double>());
    // Tested after narrowing to float: 1e39 is finite as a double but infinite as a float, and is
    // refused here.
    if (!std::isfinite(seconds) || seconds < 0)
      return "has an \"OnInitDelayTimer\" that is negative or too large";
    entry.OnInitDelayTimer = seconds;
  }
  return std::nullopt;
}

}  // namespace

std::vector<LevelEntry> ParseLevelList(std::string_view text, const std::string& source) {
  auto refuse = [&source](const std::string& why) {
    Log::Warning("Level list '" + source + "' not used: " + why + "; no levels are shown");
    return std::vector<LevelEntry>{};
  };
  // The false argument turns exceptions off: bad text gives a discarded value, tested next,
  // instead of a throw.
  nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded()) return refuse("it is not JSON");
  if (!document.is_array()) return refuse("it is not an array of levels");
  std::vector<LevelEntry> levels;
  levels.reserve(document.size());
  for (size_t i = 0; i < document.size(); ++i) {
    LevelEntry entry;
    if (auto why = ReadEntry(document[i], entry))
      return refuse("entry " + std::to_string(i) + " " + *why);
    levels.push_back(std::move(entry));
  }
  return levels;
}

std::string TitleFromFileName(const std::filesystem::path& file) {
  std::string title = file.stem().string();
  for (char& c : title)
    if (c == '_' || c == '-') c = ' ';
  // Only ASCII a to z is raised, whatever the locale; "3_cats.svg" becomes "3 cats".
  if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') title[0] = char(title[0] - 'a' + 'A');
  return title;
}

std::vector<LevelEntry> LevelsOfFolder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> pictures;
  std::error_code error;
  // With the error_code forms, a folder that cannot be opened gives no levels rather than an
  // exception.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::filesystem::path& file = it->path();
    if (it->is_regular_file(error) && file.extension() == ".svg") pictures.push_back(file);
  }
  // Directory order is unspecified, so the sort is what keeps level numbers steady between runs.
  // It compares characters, not numbers: "level10.svg" comes before "level2.svg".
  std::sort(pictures.begin(), pictures.end());
  std::vector<LevelEntry> levels;
  for (const auto& file : pictures)
    levels.push_back({.file = file.filename().string(),
                      .title = TitleFromFileName(file),
                      .swatchPerColour = true});
  return levels;
}

std::vector<LevelEntry> LoadLevelList(const std::filesystem::path& path) {
  std::error_code missing;
  // A list that exists but is bad never falls back to the folder's files. With no list and no SVG
  // files, control goes on to the open below, whose failure logs the warning.
  if (!std::filesystem::exists(path, missing)) {
    std::vector<LevelEntry> levels = LevelsOfFolder(path.parent_path());
    if (!levels.empty()) {
      Log::Info("No level list in '" + path.parent_path().string() + "': its " +
                std::to_string(levels.size()) + " SVG files are the levels, by file name");
      return levels;
    }
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Warning("Level list '" + path.string() + "' cannot be read; no levels are shown");
    return {};
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string bytes = std::move(text).str();
  const std::string source = path.string();
  // The file is read before this lookup because its bytes are part of what is looked up. A hit is
  // returned as a copy, so callers may change theirs.
  if (KeepsParsedFiles())
    if (const std::vector<LevelEntry>* found = kept::LevelLists().Find(source, bytes))
      return *found;
  std::vector<LevelEntry> levels = ParseLevelList(bytes, source);
  // Empty results are not kept, so a refused file is parsed again, and its warning logged again,
  // on the next load. The bytes are moved away here and must not be used afterwards.
  if (KeepsParsedFiles() && !levels.empty())
    kept::LevelLists().Keep(source, std::move(bytes), levels);
  return levels;
}

}  // namespace mt
