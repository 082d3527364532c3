// The level list scene: one button per entry of the level list file, with its lock, tick and
// next-level frame, bound to `select` with its level number; Back; the click sound; the
// loading screen.
//
// Objects scripts reach: LevelSelection/Back, LevelSelection/Rate and, for level n,
// LevelSelection/List/Content/Level<n> with its children Lock, Tick and Border.
#pragma once

#include <filesystem>

#include "platform/engine/engine.h"

namespace mt {

// The level list file the game ships.
std::filesystem::path LevelListFile();

void BuildLevelSelectionScene(Engine& engine, const std::filesystem::path& levelList);

}  // namespace mt
