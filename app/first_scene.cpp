/*
 * Ties the name and build number of five scenes to the functions that build them; registering
 * builds nothing yet.
 */
#include "app/first_scene.h"

#include "app/scenes/gameplay_scene.h"
#include "app/scenes/ads_test_scene.h"
#include "app/scenes/level_selection_scene.h"
#include "app/scenes/main_menu_scene.h"
#include "app/scenes/splash_scene.h"

namespace mt {

void RegisterScenes(Engine& engine) {
  engine.RegisterScene(scene::kSplash.name, scene::kSplash.buildNumber, BuildSplashScene);
  engine.RegisterScene(scene::kMainMenu.name, scene::kMainMenu.buildNumber, BuildMainMenuScene);
  engine.RegisterScene(scene::kGamePlay.name, scene::kGamePlay.buildNumber, BuildGamePlayScene);
  // This builder also needs the level list file, so a lambda supplies it; LevelListFile() is
  // therefore called at each build, not at registration.
  engine.RegisterScene(scene::kLevelSelection.name, scene::kLevelSelection.buildNumber,
                       [](Engine& e) { BuildLevelSelectionScene(e, LevelListFile()); });
  engine.RegisterScene(scene::kAdsTest.name, scene::kAdsTest.buildNumber, BuildAdsTestScene);
}

}  // namespace mt
