// The level list scene: one card per entry of the level list file, with its picture's
// thumbnail (game/level_thumbnails.h: outline only until the level is done, then coloured), its
// number and title, its lock, tick and next-level frame, bound to `select` with its level
// number; Back; the click sound; the loading screen.
//
// Objects scripts reach: LevelSelection/Back, LevelSelection/Rate and, for level n,
// LevelSelection/List/Content/Level<n> with its children Thumbnail, Number, Name, Lock, Tick
// and Border.
#pragma once

#include <filesystem>

#include "platform/engine/engine.h"

namespace mt {

// The level list file the game ships.
std::filesystem::path LevelListFile();

void BuildLevelSelectionScene(Engine& engine, const std::filesystem::path& levelList);

}  // namespace mt
