#include "app/first_scene.h"

#include "app/gameplay_scene.h"
#include "app/scenes/level_selection_scene.h"
#include "app/scenes/main_menu_scene.h"
#include "app/scenes/splash_scene.h"

namespace mt {

void RegisterScenes(Engine& engine) {
  engine.RegisterScene(kFirstScene, 0, BuildSplashScene);
  engine.RegisterScene(kMainMenuScene, kMainMenuBuildNumber, BuildMainMenuScene);
  engine.RegisterScene(kGamePlayScene, kGamePlayBuildNumber, BuildGamePlayScene);
  engine.RegisterScene(kLevelSelectionScene, kLevelSelectionBuildNumber,
                       [](Engine& e) { BuildLevelSelectionScene(e, LevelListFile()); });
}

}  // namespace mt
