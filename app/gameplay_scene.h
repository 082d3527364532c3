// The gameplay scene: one picture to colour with its palette, the accuracy slider and text, the
// brush, and the completion line. Until the activity flow chooses levels, it shows the first
// level's picture.
#pragma once

#include <filesystem>

#include "platform/engine/engine.h"

namespace mt {

inline constexpr const char* kGamePlayScene = "GamePlay";
inline constexpr int kGamePlayBuildNumber = 2;
// The picture shown, relative to the assets folder.
inline constexpr const char* kGamePlayPicture = "levels/house.svg";

// Where the game's assets are: "assets" in the working folder when there is one, else the
// source tree's.
std::filesystem::path AssetFolder();

void BuildGamePlayScene(Engine& engine);

}  // namespace mt
