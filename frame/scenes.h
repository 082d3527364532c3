// The game's scenes, in one table: each scene's name (what LoadScene takes, what the trace's
// `scene` events and the `scene` script condition show) and its build number (the order of the
// build's scene list; the splash loads the main menu by number). Each scene's root object is
// named after its scene, so script paths start with these names ("MainMenu/Play").
#pragma once

namespace mt {

struct SceneEntry {
  const char* name;
  int buildNumber;
};

namespace scene {
inline constexpr SceneEntry kSplash{"Splash", 0};  // the first scene, with the splash
inline constexpr SceneEntry kMainMenu{"MainMenu", 1};
inline constexpr SceneEntry kGamePlay{"GamePlay", 2};
inline constexpr SceneEntry kLevelSelection{"LevelSelection", 3};
inline constexpr SceneEntry kAdsTest{"AdsTest", 4};  // the ad test panel
}  // namespace scene

}  // namespace mt
