// The scenes this build registers, by name and build number: the first scene with its splash
// (0), the main menu (1), the gameplay scene (2) and the level list (3).
#pragma once

#include "platform/engine/engine.h"

namespace mt {

inline constexpr const char* kFirstScene = "Splash";
inline constexpr const char* kMainMenuScene = "MainMenu";
inline constexpr int kMainMenuBuildNumber = 1;
inline constexpr const char* kLevelSelectionScene = "LevelSelection";
inline constexpr int kLevelSelectionBuildNumber = 3;

void RegisterScenes(Engine& engine);

}  // namespace mt
