// The gameplay scene over the shipped level list, as the headless driver plays it: the scene's
// make-up, then a script that paints, skips, goes on to the next level and home, checked on the
// trace (screen names, ad requests, preference writes, scene loads, sounds).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "app/first_scene.h"
#include "app/scenes/gameplay_scene.h"
#include "app/scenes/level_selection_scene.h"
#include "frame/pref_keys.h"
#include "frame/ui/style.h"
#include "game/activity_manager.h"
#include "game/colors_maker.h"
#include "game/level_list.h"
#include "game/ui_manager.h"
#include "platform/physics2d/physics2d.h"
#include "platform/render/render.h"
#include "platform/render/svg_picture.h"
#include "platform/script/script_runner.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui.h"
#include "services/analytics/tw_analytics.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

using Strings = std::vector<std::string>;

class GamePlaySceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The analytics component the first scene keeps for the whole run.
    SceneObject& analytics = engine.CreateObject("Analytics");
    analytics.Add<TWAnalytics>();
    engine.MarkPersistent(analytics);
    RegisterScenes(engine);
  }
  void Start(int32_t level) {
    engine.prefs().SetInt(pref::kActivity, level);
    ASSERT_TRUE(engine.LoadScene(scene::kGamePlay.name));
    for (int i = 0; i < 3; ++i) engine.Frame();
    trace.events.clear();
  }

  ShapeHolder& shape() { return *ActivityManager::Instance()->currentActivity->currentShape; }
  // A tap on swatch i, if it is on the screen.
  std::string TapSwatch(size_t i) {
    ScreenPoint at =
        ColorsMaker::Instance()->colors.at(i)->object().Get<UiRect>()->ScreenBounds().Centre();
    EXPECT_TRUE(at.x > 0 && at.x < float(engine.device().screenWidth)) << "swatch " << i;
    return fmt::format("tap {} {}\n", at.x, at.y);
  }
  // A tap on a point where part i is the top hit: parts may lie over one another.
  std::string TapPart(size_t i) {
    ScreenPoint at = PartPoint(i);
    return fmt::format("tap {} {}\n", at.x, at.y);
  }
  ScreenPoint PartPoint(size_t i) {
    SceneObject& part = shape().imageParts.at(i)->object();
    WorldMap map = part.Get<Placement>()->ToWorld();
    for (const Ring& ring : part.Get<Sprite>()->shape->rings)
      for (Vec2 corner : ring)
        for (float t : {0.2f, 0.5f, 0.8f, 0.9f}) {
          Vec2 world = map.Apply({corner.x * t, corner.y * t});
          if (HitTest::Of(engine).FirstAt(world) == part.Get<HitPolygon>()) {
            return Camera::Primary(engine)->WorldToScreen({world.x, world.y, 0});
          }
        }
    ADD_FAILURE() << "no point of part " << i << " is on top";
    return {};
  }
  // Scrolls the palette until swatch i is on the screen, as a finger would, and taps it.
  void ScrollToAndTapSwatch(size_t i) {
    ScrollView& palette = *engine.FindPath("Canvas/PaletteBar")->Get<ScrollView>();
    UiRect& swatch = *ColorsMaker::Instance()->colors.at(i)->object().Get<UiRect>();
    float width = float(engine.device().screenWidth);
    for (int step = 0; step < 100; ++step) {
      ScreenRect bounds = swatch.ScreenBounds();
      if (bounds.left >= 0 && bounds.left + bounds.width <= width) break;
      palette.ScrollBy(bounds.left < 0 ? -bounds.width : bounds.width);
      engine.Frame();
    }
    Tap(swatch.ScreenBounds().Centre());
  }
  void Tap(ScreenPoint at) {
    engine.pointer().QueuePress(at);
    engine.pointer().QueueRelease(at);
    for (int i = 0; i < 2; ++i) engine.Frame();
  }
  // Runs the script to its end; the failure text when it fails, else empty.
  std::string Run(const std::string& script) {
    ParsedScript parsed = ParseScript(script);
    if (parsed.error) return *parsed.error;
    ScriptRunner runner(engine, std::move(parsed.steps));
    for (int frame = 0; frame < 60 * 60 && runner.state() == ScriptRunner::State::Running;
         ++frame) {
      runner.BeforeFrame();
      engine.Frame();
    }
    return runner.state() == ScriptRunner::State::Failed ? runner.failure() : "";
  }
  // The game side's calls into the facade (the screens' own ad controllers make others).
  Strings AdCalls() {
    Strings calls;
    for (const auto& event : trace.OfKind("ad"))
      if (event.value("from", "") == "AdsManager") calls.push_back(event.value("call", ""));
    return calls;
  }
  Strings Values(const std::string& kind, const std::string& field) {
    Strings values;
    for (const auto& event : trace.OfKind(kind))
      values.push_back(event[field].is_string() ? event[field].get<std::string>()
                                                : event[field].dump());
    return values;
  }
  Strings PrefWrites() {
    Strings writes;
    for (const auto& event : trace.OfKind("pref"))
      writes.push_back(event["key"].get<std::string>() + "=" + event["value"].dump());
    return writes;
  }

  testing::TraceCapture trace;
  testing::LogCapture log;
  Engine engine;
};

TEST_F(GamePlaySceneTest, HoldsEveryLevelOfTheListWithItsRewardAndDelayShowingOnlyTheStoredOne) {
  std::vector<LevelEntry> levels = LoadLevelList(LevelListFile());
  ASSERT_GE(levels.size(), 12u);
  Start(3);
  ActivityManager& manager = *ActivityManager::Instance();
  ASSERT_EQ(manager.Activity.size(), levels.size());
  for (size_t i = 0; i < levels.size(); ++i) {
    const ActivityData& entry = manager.Activity[i];
    EXPECT_EQ(entry.LevelIndex, int32_t(i));
    ASSERT_TRUE(entry.m_Activity);
    EXPECT_EQ(entry.m_Activity->Cash, levels[i].Cash) << i;
    EXPECT_EQ(entry.m_Activity->OnInitDelayTimer, levels[i].OnInitDelayTimer) << i;
    // Only the level shown has its picture read and built.
    EXPECT_EQ(bool(entry.m_Activity->currentShape), i == 3) << levels[i].file;
    EXPECT_EQ(entry.m_Activity->object().ActiveInHierarchy(), i == 3) << i;
  }
  EXPECT_EQ(ColorsMaker::Instance()->colors.size(), shape().imageParts.size());
  for (const char* path :
       {"Canvas/TopBar/Coins/Count", "Canvas/TopBar/Skip", "Canvas/AccuracySlider",
        "Canvas/Percentage", "Canvas/PaletteBar/Palette", "Canvas/Confetti",
        "Canvas/CompletePanel/Accuracy", "Canvas/CompletePanel/Reward",
        "Canvas/CompletePanel/Stars/Star3", "Canvas/CompletePanel/Restart",
        "Canvas/CompletePanel/Next", "Canvas/CompletePanel/Home", "Canvas/CompletePanel/Rate",
        "Loading/Overlay"})
    EXPECT_NE(engine.FindPath(path), nullptr) << path;
  EXPECT_EQ(Values("screen", "name"), Strings{});  // Game_Play went before the trace was cleared
}

// Every level's start hooks show the help line after the level's start delay, in game time;
// the line goes again after three real seconds.
TEST_F(GamePlaySceneTest, TheStartHooksShowTheHelpLineAfterTheLevelsDelay) {
  std::vector<LevelEntry> levels = LoadLevelList(LevelListFile());
  ASSERT_GT(levels.size(), 13u);
  Start(13);
  double delay = levels[13].OnInitDelayTimer;
  ASSERT_GT(delay, 0.1);
  auto shown = [&] { return engine.FindPath("Canvas/Hint")->ActiveInHierarchy(); };
  double started = engine.time().gameTime - 1.0 / 60;  // the level started a frame ago
  while (!shown() && engine.time().gameTime < started + 5) engine.Frame();
  EXPECT_NEAR(engine.time().gameTime - started, delay, 1.5 / 60);
  while (shown() && engine.time().gameTime < started + 10) engine.Frame();
  EXPECT_NEAR(engine.time().gameTime - started, delay + 3, 2.5 / 60);
}

TEST_F(GamePlaySceneTest, EveryButtonIsAtLeastATouchTargetOnBothSides) {
  Start(0);
  UIManager::Instance()->MissionComplete("", true, 0);  // the panel's buttons show
  float least = style::Dp(engine.device(), style::kTouchTarget);
  int buttons = 0;
  for (Button* button : engine.FindAll<Button>()) {
    ScreenRect bounds = button->object().Get<UiRect>()->ScreenBounds();
    EXPECT_GE(bounds.width, least) << button->object().Path();
    EXPECT_GE(bounds.height, least) << button->object().Path();
    ++buttons;
  }
  EXPECT_EQ(buttons, 6);  // Pause, Skip, Next, Restart, Home, Rate
}

TEST_F(GamePlaySceneTest, AScriptPaintsSkipsGoesOnAndGoesHome) {
  Start(0);
  size_t shown = 3;  // a swatch in the middle of the row, on the screen whatever the row's length
  std::string script =
      TapSwatch(shown) + TapPart(shown) +
      "until trace sound \"bubble\" 2\n"
      "expect trace paint \"matched\\\":true\"\n" +
      fmt::format("expect text Canvas/Percentage \"{}%\"\n", 100 / shape().imageParts.size()) +
      "click Canvas/TopBar/Skip\n"
      "expect active Canvas/CompletePanel\n"
      "expect not active Canvas/TopBar/Skip\n"
      "expect active Canvas/CompletePanel/Stars/Star3\n"
      "expect text Canvas/TopBar/Coins/Count \"100\"\n"
      "expect text Canvas/CompletePanel/Reward \"100\"\n"
      "click Canvas/CompletePanel/Next\n"
      "until active ActivityManager/Activity1 5\n"
      "expect not active Canvas/CompletePanel\n"
      "expect not active ActivityManager/Activity0\n"
      "click Canvas/TopBar/Skip\n"
      "click Canvas/CompletePanel/Home\n"
      "until scene MainMenu 5\n";
  ASSERT_EQ(Run(script), "");
  EXPECT_EQ(Values("screen", "name"),
            (Strings{"Activity0Skip", "Activity0Complete", "Game_Play", "Activity1Skip",
                     "Activity1Complete", "Go_Home", "Main_Menu"}));
  EXPECT_EQ(AdCalls(), (Strings{"AddsCalling.ShowRewardedAds", "AddsCalling.ShowRewardedAds"}));
  EXPECT_EQ(PrefWrites(),
            (Strings{"Coins=100", "UnlockLevel=1", "Activity=1", "Coins=200", "UnlockLevel=2"}));
  EXPECT_EQ(Values("scene", "name"), (Strings{"GamePlay", "MainMenu"}));
  Strings sounds = Values("sound", "clip");
  ASSERT_GE(sounds.size(), 3u);
  EXPECT_EQ(Strings(sounds.begin(), sounds.begin() + 3),
            (Strings{"bubble", "complete", "complete"}));
}

// A level with more swatches than one screen's width, painted to the end with every part's own
// swatch, scrolling the palette as a finger would: three stars, the name twice, one
// interstitial, the reward.
TEST_F(GamePlaySceneTest, PaintingALevelWithItsOwnSwatchesCompletesItPerfectly) {
  std::vector<LevelEntry> levels = LoadLevelList(LevelListFile());
  int32_t level = 0;  // the first level with more than eight parts
  for (size_t i = 0; i < levels.size() && level == 0; ++i)
    if (SvgLoad loaded = LoadSvgPicture(LevelListFile().parent_path() / levels[i].file);
        loaded.picture && loaded.picture->parts.size() > 8)
      level = int32_t(i);
  ASSERT_GT(level, 0);
  Start(level);
  size_t parts = shape().imageParts.size();
  ScreenRect last = ColorsMaker::Instance()->colors.back()->object().Get<UiRect>()->ScreenBounds();
  ASSERT_GT(last.left, float(engine.device().screenWidth));  // out of sight until scrolled
  for (size_t i = 0; i < parts; ++i) {
    ScrollToAndTapSwatch(i);
    Tap(PartPoint(i));
    for (int frame = 0; frame < 12; ++frame) engine.Frame();
  }
  for (int frame = 0; frame < 90; ++frame) engine.Frame();
  EXPECT_TRUE(engine.FindPath("Canvas/CompletePanel")->ActiveInHierarchy());
  EXPECT_EQ(engine.FindPath("Canvas/CompletePanel/Accuracy")->Get<Text>()->text, "Accuracy: 100%");
  EXPECT_TRUE(engine.FindPath("Canvas/CompletePanel/Stars/Star3")->ActiveInHierarchy());
  std::string complete = "Activity" + std::to_string(level) + "Complete";
  EXPECT_EQ(Values("screen", "name"), (Strings{complete, complete}));
  EXPECT_EQ(AdCalls(), Strings{"AddsCalling.ShowAds"});
  // The reward; the level is beyond the frontier (level 0), so nothing is unlocked.
  EXPECT_EQ(PrefWrites(),
            Strings{"Coins=" + std::to_string(ActivityManager::Instance()->currentActivity->Cash)});
  Strings sounds = Values("sound", "clip");
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "bubble"), std::ptrdiff_t(parts));
  EXPECT_EQ(sounds.back(), "complete");
}

// A scene of many levels reads only the picture it shows: the pictures of the other levels,
// here one missing and one broken, are not even opened until their level is shown.
TEST_F(GamePlaySceneTest, ReadsOnlyThePictureOfTheLevelItShows) {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("mirotale-levels-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(LevelListFile().parent_path() / "house.svg", folder / "house.svg",
                             std::filesystem::copy_options::overwrite_existing);
  std::ofstream(folder / "broken.svg") << "<svg viewBox=\"0 0 10 10\"><path d=\"M0 0 X\"/></svg>";
  std::ofstream(folder / "levels.json")
      << R"([{"file": "house.svg"}, {"file": "missing.svg"}, {"file": "broken.svg"}])";
  engine.RegisterScene(
      "Levels", 90, [folder](Engine& e) { BuildGamePlaySceneFromList(e, folder / "levels.json"); });
  auto errors = [&] {
    Strings found;
    for (const std::string& line : log.lines)
      if (line.starts_with("error:")) found.push_back(line);
    return found;
  };
  engine.prefs().SetInt(pref::kActivity, 0);
  ASSERT_TRUE(engine.LoadScene("Levels"));
  for (int i = 0; i < 3; ++i) engine.Frame();
  EXPECT_EQ(errors(), Strings{});
  ActivityManager& manager = *ActivityManager::Instance();
  ASSERT_EQ(manager.Activity.size(), 3u);
  EXPECT_TRUE(manager.Activity[0].m_Activity->currentShape);
  EXPECT_EQ(ColorsMaker::Instance()->colors.size(), shape().imageParts.size());
  EXPECT_EQ(engine.FindPath("ActivityManager/Activity1/Picture"), nullptr);

  engine.prefs().SetInt(pref::kActivity, 2);
  ASSERT_TRUE(engine.LoadScene("Levels"));
  for (int i = 0; i < 3; ++i) engine.Frame();
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_THAT(errors()[0], ::testing::HasSubstr("broken.svg: line 1, <path>"));
  EXPECT_FALSE(ActivityManager::Instance()->currentActivity->currentShape);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mt
