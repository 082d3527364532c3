// The main menu scene: the title, the coin counter, Play, free coins, rating, the maker's other
// apps, the privacy page, the settings panel (the sound switch, and the way to the ad test panel
// where the developer's tools are open: config::DeveloperTools()) and the loading screen.
//
// Objects scripts reach: MainMenu/Title, MainMenu/Coins/Count, MainMenu/Play,
// MainMenu/FreeCoins, MainMenu/Rate, MainMenu/MoreGames, MainMenu/Privacy,
// MainMenu/SettingsButton, MainMenu/Settings (the panel) with .../Card/SoundOn,
// .../Card/SoundOff, .../Card/Done and (developer's tools only) .../Card/AdTests, and
// Loading/Overlay.
#pragma once

#include "platform/engine/engine.h"

namespace mt {

// The coins one press of the free-coins button gives.
inline constexpr int kFreeCoinsAmount = 50;

void BuildMainMenuScene(Engine& engine);

}  // namespace mt
