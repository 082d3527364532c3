// What a process keeps of the files it parsed, for its next runs: the simulator's worker plays
// session after session over the same level list and level pictures, and parsing the same bytes
// again gives the same result. Each file is still read every time; a kept result is used only
// when the bytes read are exactly the bytes it was parsed from, at the same path (which the
// parse names in its texts). Nothing is kept unless KeepParsedFiles(true) was called: the game's
// own process plays one run.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/kept_numbers.h"
#include "game/level_list.h"
#include "platform/device/data_file.h"
#include "platform/render/svg_picture.h"

namespace mt {

namespace kept {

// At most this many files of each kind are kept; later ones are parsed every time.
inline constexpr size_t kMostFiles = 256;

inline bool& On() {
  static bool on = false;
  return on;
}

// The results of one kind of parse, by path, each with the bytes it came from.
template <class Parsed>
class Files {
 public:
  const Parsed* Find(const std::string& path, const std::string& bytes) const {
    auto found = files_.find(path);
    return found != files_.end() && found->second.first == bytes ? &found->second.second : nullptr;
  }
  void Keep(const std::string& path, std::string bytes, const Parsed& result) {
    if (files_.size() >= kMostFiles && !files_.contains(path)) return;
    files_.insert_or_assign(path, std::make_pair(std::move(bytes), result));
  }
  void Clear() { files_.clear(); }

 private:
  std::map<std::string, std::pair<std::string, Parsed>> files_;
};

inline Files<SvgLoad>& Pictures() {
  static Files<SvgLoad> pictures;
  return pictures;
}

// Only lists that were used (not empty) are kept: a refused one logs its warning every time.
inline Files<std::vector<LevelEntry>>& LevelLists() {
  static Files<std::vector<LevelEntry>> lists;
  return lists;
}

}  // namespace kept

// Whether this process keeps parsed files for its next runs; turning it off forgets them.
inline void KeepParsedFiles(bool on) {
  kept::On() = on;
  if (on) return;
  kept::Pictures().Clear();
  kept::LevelLists().Clear();
  kept::ForgetNumbers();
}
inline bool KeepsParsedFiles() {
  return kept::On();
}

// LoadSvgPicture, with what an earlier run of this process parsed from the same bytes.
inline SvgLoad LoadKeptSvgPicture(const std::filesystem::path& file) {
  if (!KeepsParsedFiles()) return LoadSvgPicture(file);
  Result<std::optional<std::string>> read = ReadWholeFile(file);
  if (!read || !*read) return LoadSvgPicture(file);  // its own error text
  std::optional<std::string>& bytes = *read;
  const std::string path = file.string();
  if (const SvgLoad* found = kept::Pictures().Find(path, *bytes)) return *found;
  SvgLoad load = ParseSvgPicture(*bytes, path);
  kept::Pictures().Keep(path, std::move(*bytes), load);
  return load;
}

}  // namespace mt
