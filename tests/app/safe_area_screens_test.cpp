// The screens on a notched phone: every button and bar of the main menu and the gameplay
// screen lies inside the safe area, and the covered edges show in the screenshots. The files go
// to the folder named by MIROTALE_SCREENSHOTS (docs/screenshots keeps a copy), else to a
// temporary one. The executable refuses a `--safe-area` it cannot read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/first_scene.h"
#include "frame/pref_keys.h"
#include "frame/scenes.h"
#include "platform/device/safe_area_profiles.h"
#include "platform/engine/engine.h"
#include "platform/render/covered_edges.h"
#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/ui/ui.h"
#include "tests/app/headless_run.h"

namespace mt {
namespace {

namespace fs = std::filesystem;

EngineSettings NotchedPhone() {
  EngineSettings settings;
  settings.device.screenWidth = 1125;
  settings.device.screenHeight = 2436;
  settings.device.dpi = 458;
  std::string why;
  EXPECT_TRUE(ParseSafeArea("notched", 1125, 2436, &settings.device.safeInsets, &why)) << why;
  return settings;
}

class NotchedScreens : public ::testing::Test {
 protected:
  NotchedScreens() : engine(NotchedPhone()) {
    const char* wanted = std::getenv("MIROTALE_SCREENSHOTS");
    folder = wanted ? fs::path(wanted) : fs::path(::testing::TempDir()) / "notched-screens";
    fs::create_directories(folder);
    ShowCoveredEdges(engine, {.notch = true, .homeBar = true});
    RegisterScenes(engine);
  }
  void Show(const char* scene) {
    engine.LoadScene(scene);
    for (int frame = 0; frame < 30; ++frame) engine.Frame();
    ASSERT_EQ(engine.activeScene(), scene);
  }
  // Every active rectangle under the root that takes a click or draws a bar lies inside the
  // safe area.
  void ExpectInsideTheSafeArea(const char* rootName) {
    SafeArea safe = SafeAreaOf(engine.device());
    int checked = 0;
    for (Button* button : engine.FindAll<Button>()) {
      const SceneObject& object = button->object();
      if (object.Path().rfind(rootName, 0) != 0) continue;
      ScreenRect bounds = object.Get<UiRect>()->ScreenBounds();
      EXPECT_GE(bounds.top, float(safe.top)) << object.Path();
      EXPECT_LE(bounds.top + bounds.height, float(safe.top + safe.height)) << object.Path();
      EXPECT_GE(bounds.left, float(safe.left)) << object.Path();
      EXPECT_LE(bounds.left + bounds.width, float(safe.left + safe.width)) << object.Path();
      ++checked;
    }
    EXPECT_GE(checked, 2);
  }
  void Shoot(const char* name) {
    std::string why;
    ASSERT_TRUE(screenshots.Write((folder / name).string(), &why)) << why;
    EXPECT_GT(fs::file_size(folder / name), 10000u);
  }

  Engine engine;
  OffscreenScreenshots screenshots{engine};
  fs::path folder;
};

TEST_F(NotchedScreens, TheMainMenuKeepsClearOfTheNotchAndTheHomeBar) {
  Show(scene::kMainMenu.name);
  ExpectInsideTheSafeArea("MainMenu");
  // The background still fills the screen behind the covered edges.
  ScreenRect backdrop = engine.FindPath("Backdrop")->Get<UiRect>()->ScreenBounds();
  EXPECT_FLOAT_EQ(backdrop.height, 2436);
  Shoot("20-notched-main-menu.png");
}

TEST_F(NotchedScreens, TheGameplayBarsAndThePictureKeepClearOfTheNotchAndTheHomeBar) {
  engine.prefs().SetInt(pref::kActivity, 1);
  Show(scene::kGamePlay.name);
  ExpectInsideTheSafeArea("Canvas");
  SafeArea safe = SafeAreaOf(engine.device());
  for (const char* bar : {"Canvas/TopBar", "Canvas/PaletteBar"}) {
    ScreenRect bounds = engine.FindPath(bar)->Get<UiRect>()->ScreenBounds();
    EXPECT_GE(bounds.top, float(safe.top)) << bar;
    EXPECT_LE(bounds.top + bounds.height, float(safe.top + safe.height) + 0.5f) << bar;
  }
  Shoot("21-notched-gameplay.png");
}

class SafeAreaOption : public testing::HeadlessGame {};

TEST_F(SafeAreaOption, AnUnreadableValueIsRefusedBeforeAnythingRuns) {
  for (const char* bad : {"notch", "1,2,3", "0,5000,0,0"}) {
    testing::HeadlessRun run = Run("quit\n", std::string("--headless --safe-area ") + bad);
    EXPECT_EQ(run.exitCode, 2) << bad;
    EXPECT_NE(run.errors.find("--safe-area '"), std::string::npos) << run.errors;
  }
}

TEST_F(SafeAreaOption, AProfileSetsTheDevicesInsetsForTheScreen) {
  testing::HeadlessRun run = Play("quit\n", "--screen 1125x2436@458 --safe-area notched");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.Values("run", "safe_insets").front(), "[0,132,0,102]");
}

}  // namespace
}  // namespace mt
