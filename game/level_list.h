// The level list file: which pictures the game has, in level order, with each level's title,
// coin reward and start delay. The level list screen and the gameplay scene both read it.
//
// File: a JSON array of objects, entry i being level number i:
//   [{"file": "house.svg", "title": "House", "Cash": 100, "OnInitDelayTimer": 0.5}, ...]
// "file" is required: a plain file name beside the list (no folders, no ".."). "title" (text,
// default empty), "Cash" (32-bit integer, default 100) and "OnInitDelayTimer" (seconds, a
// number of 0 or more that a float holds, default 0) are optional.
//
// A file that cannot be read, is not JSON, is not such an array, or has any entry that breaks
// these rules is refused as a whole: one warning line says why and the list is empty. Partial
// lists are never made, because dropping one entry would renumber every level after it and so
// move the player's stored progress onto other pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mt {

struct LevelEntry {
  std::string file;  // the picture's file name, in the list's folder
  std::string title;
  int32_t Cash = 100;
  float OnInitDelayTimer = 0;
  // A picture from a folder without a list, which has no authored palette: one swatch per
  // colour (see ShapeHolder::swatchPerColour).
  bool swatchPerColour = false;
};

// Reads the list file; an empty list (and a warning in the log) when it is bad or missing. A
// missing list in a folder that holds SVG files gives one level per file instead, in the order
// of their names, each titled after its file name ("red_apple.svg": "Red apple") with the
// default coins and no delay.
std::vector<LevelEntry> LoadLevelList(const std::filesystem::path& path);
// The levels a folder's SVG files make, as above (empty when it has none).
std::vector<LevelEntry> LevelsOfFolder(const std::filesystem::path& folder);
// "red_apple.svg" -> "Red apple".
std::string TitleFromFileName(const std::filesystem::path& file);
// The same rules on text already read; `source` names it in the warning.
std::vector<LevelEntry> ParseLevelList(std::string_view text, const std::string& source);

}  // namespace mt
