// The scenes this build registers. The first scene (build number 0) shows the game's title and
// moves on to the main menu after a short pause; the menu offers Play.
#pragma once

#include "platform/engine/engine.h"

namespace mt {

inline constexpr const char* kFirstScene = "Splash";
inline constexpr const char* kMainMenuScene = "MainMenu";

void RegisterScenes(Engine& engine);

}  // namespace mt
