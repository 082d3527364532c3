// The gameplay scene through the real executable, headless: from the splash through the menu
// and the level list into a level, one paint, Skip, Next, Skip again and Home; then a second run
// on the same data folder finds the progress and the coins. Checked on the trace: scene loads,
// screen names, ad requests, preference writes and sounds.
//
// The tap points of the paint are worked out beforehand on an engine of the same screen size,
// built in this process from the same level list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/first_scene.h"
#include "app/scenes/gameplay_scene.h"
#include "frame/pref_keys.h"
#include "game/activity_manager.h"
#include "game/colors_maker.h"
#include "platform/physics2d/physics2d.h"
#include "platform/render/render.h"
#include "platform/ui/ui_rect.h"
#include "tests/app/headless_run.h"

namespace mt {
namespace {

namespace fs = std::filesystem;
using testing::Events;
using testing::Strings;

using Played = testing::HeadlessRun;
using testing::Values;

class GamePlayFlow : public testing::HeadlessGame {
 protected:
  // Taps that paint part `i` of level 0 with its own swatch, as seen on the default screen.
  static std::string PaintStep(size_t i) {
    Engine engine;  // the same screen as the executable's default
    RegisterScenes(engine);
    engine.prefs().SetInt(pref::kActivity, 0);
    engine.LoadScene(scene::kGamePlay.name);
    for (int frame = 0; frame < 3; ++frame) engine.Frame();
    ScreenPoint swatch =
        ColorsMaker::Instance()->colors.at(i)->object().Get<UiRect>()->ScreenBounds().Centre();
    ShapeHolder& shape = *ActivityManager::Instance()->currentActivity->currentShape;
    SceneObject& part = shape.imageParts.at(i)->object();
    WorldMap map = part.Get<Placement>()->ToWorld();
    for (const Ring& ring : part.Get<Sprite>()->shape->rings)
      for (Vec2 corner : ring)
        for (float t : {0.2f, 0.5f, 0.8f}) {
          Vec2 world = map.Apply({corner.x * t, corner.y * t});
          if (HitTest::Of(engine).FirstAt(world) == part.Get<HitPolygon>()) {
            ScreenPoint at = Camera::Primary(engine)->WorldToScreen({world.x, world.y, 0});
            return fmt::format("tap {} {}\ntap {} {}\n", swatch.x, swatch.y, at.x, at.y);
          }
        }
    ADD_FAILURE() << "no point of part " << i << " is on top";
    return "";
  }

  fs::path folder;
};

TEST_F(GamePlayFlow, APlayerPaintsSkipsGoesOnAndHomeAndTheProgressOutlivesTheRun) {
  // The ironSource SDK never finishes starting and AdMob fills nothing, so that no network has
  // an ad ready: every ad moment ends in the in-house fallback and the Skip's reward is paid at
  // once.
  Played first = Play(mt::testing::kNoAdmobFills +
                      "sdk-init ironsource hold\n"
                      "until scene MainMenu 10\n"
                      "click MainMenu/Play\n"
                      "until scene LevelSelection 10\n"
                      "click LevelSelection/List/Content/Level0\n"
                      "until active ActivityManager/Activity0 10\n"
                      "expect text Canvas/TopBar/Coins/Count \"0\"\n" +
                      PaintStep(2) +
                      "until trace paint \"matched\\\":true\" 2\n"
                      "click Canvas/TopBar/Skip\n"
                      "expect active Canvas/CompletePanel/Stars/Star3\n"
                      "expect text Canvas/TopBar/Coins/Count \"100\"\n"
                      "expect text Canvas/CompletePanel/Reward \"100\"\n"
                      "click Canvas/CompletePanel/Next\n"
                      "expect active Loading/Overlay\n"
                      "until active ActivityManager/Activity1 10\n"
                      "click Canvas/TopBar/Skip\n"
                      "click Canvas/CompletePanel/Home\n"
                      "until scene MainMenu 10\n"
                      "quit\n");
  ASSERT_EQ(first.exitCode, 0) << first.errors;

  Events play = first.From("scene", "name", "GamePlay");
  EXPECT_EQ(Values(play, "scene", "name"), (Strings{"GamePlay", "GamePlay", "MainMenu"}));
  EXPECT_EQ(
      Values(play, "screen", "name"),
      (Strings{"Game_Play", "Activity0Skip", "Inhouse_Ad_Shown", "Activity0Complete", "Game_Play",
               "Activity1Skip", "Inhouse_Ad_Shown", "Activity1Complete", "Go_Home", "Main_Menu"}));
  Events requests;
  for (const auto& event : play)
    if (event["kind"] == "ad" && event["from"] == "AdsManager") requests.push_back(event);
  EXPECT_EQ(Values(requests, "ad", "call"),
            (Strings{"AddsCalling.ShowRewardedAds", "AddsCalling.ShowRewardedAds"}));
  Strings writes;
  for (const auto& event : play)
    if (event["kind"] == "pref")
      writes.push_back(event["key"].get<std::string>() + "=" + event["value"].dump());
  EXPECT_EQ(writes,
            (Strings{"Coins=100", "UnlockLevel=1", "Activity=1", "Coins=200", "UnlockLevel=2"}));
  // The gameplay track starts with each gameplay scene; the paint pops, the panel chimes.
  Strings clips = Values(play, "sound", "clip");
  EXPECT_EQ(std::count(clips.begin(), clips.end(), "bubble"), 1);
  EXPECT_EQ(std::count(clips.begin(), clips.end(), "complete"), 2);
  EXPECT_GE(std::count(clips.begin(), clips.end(), "music_gameplay"), 2);

  Played second = Play(
      "sdk-init ironsource hold\n"
      "until scene MainMenu 10\n"
      "expect pref UnlockLevel 2\n"
      "expect pref Coins 200\n"
      "click MainMenu/Play\n"
      "until scene LevelSelection 10\n"
      "click LevelSelection/List/Content/Level2\n"
      "until active ActivityManager/Activity2 10\n"
      "expect text Canvas/TopBar/Coins/Count \"200\"\n"
      "quit\n");
  ASSERT_EQ(second.exitCode, 0) << second.errors;
}

}  // namespace
}  // namespace mt
