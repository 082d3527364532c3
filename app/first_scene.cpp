#include "app/first_scene.h"

#include "app/gameplay_scene.h"
#include "platform/log/log.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace mt {
namespace {

// Shows the title for 1.5 s of game time, then loads the main menu.
class TitleCard : public Component {
 protected:
  void OnSceneStart() override { StartTask(ShowTitle()); }

 private:
  Task ShowTitle() {
    co_await WaitGameSeconds(1.5);
    engine().LoadScene(kMainMenuScene);
  }
};

class MenuPlaceholder : public Component {
 public:
  static void RegisterOperations() {
    Operations::Register<MenuPlaceholder>("Play", &MenuPlaceholder::Play);
  }
  void Play() { Log::Info("Play pressed: the level list is not in this build yet"); }

 protected:
  void OnSceneStart() override { Log::Info("Main menu shown"); }
};

void BuildFirstScene(Engine& engine) {
  SceneObject& splash = engine.CreateObject("Splash");
  splash.Add<Text>().text = "Mirotale";
  splash.Add<TitleCard>();
}

void BuildMainMenu(Engine& engine) {
  SceneObject& menu = engine.CreateObject("MainMenu");
  menu.Add<MenuPlaceholder>();
  SceneObject& title = engine.CreateObject("Title", &menu);
  title.Add<Text>().text = "Mirotale";
  SceneObject& play = engine.CreateObject("Play", &menu);
  play.Add<Text>().text = "Play";
  play.Add<Button>().onClick.Add({menu.handle(), "Play", {}});
}

}  // namespace

void RegisterScenes(Engine& engine) {
  engine.RegisterScene(kFirstScene, 0, BuildFirstScene);
  engine.RegisterScene(kMainMenuScene, 1, BuildMainMenu);
  engine.RegisterScene(kGamePlayScene, kGamePlayBuildNumber, BuildGamePlayScene);
}

}  // namespace mt
