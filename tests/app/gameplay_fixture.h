// The real gameplay scene over a small level list written for the test: three levels, each a
// picture of two squares side by side (left red, right blue), with rewards of 100, 100 and 250
// coins and a start delay of 0.5 s. A persistent analytics component stands in for the one the
// first scene keeps, and "MainMenu" is an empty scene. Taps go through the pointer as a
// player's do.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/scenes/gameplay_scene.h"
#include "frame/pref_keys.h"
#include "game/activity_manager.h"
#include "game/colors_maker.h"
#include "game/game_manager.h"
#include "game/reward_manager.h"
#include "game/ui_manager.h"
#include "platform/engine/engine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "services/analytics/tw_analytics.h"
#include "tests/support/capture.h"

namespace mt::testing {

inline constexpr int kLevels = 3;
inline constexpr int32_t kLevelCash[kLevels] = {100, 100, 250};

class GamePlayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    folder = std::filesystem::path(::testing::TempDir()) / ("gameplay-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "squares.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100">
  <path id="left" d="M10 10 H90 V90 H10 Z" fill="#ff0000"/>
  <path id="right" d="M110 10 H190 V90 H110 Z" fill="#0000ff"/>
</svg>)";
    std::ofstream list(folder / "levels.json");
    list << "[";
    for (int i = 0; i < kLevels; ++i)
      list << (i ? "," : "") << R"({"file": "squares.svg", "title": "Squares", "Cash": )"
           << kLevelCash[i] << R"(, "OnInitDelayTimer": 0.5})";
    list << "]";
    list.close();

    SceneObject& analytics = engine.CreateObject("Analytics");
    analytics.Add<TWAnalytics>();
    engine.MarkPersistent(analytics);
    engine.RegisterScene("MainMenu", 1, [](Engine& e) { e.CreateObject("MainMenuStub"); });
    engine.RegisterScene(scene::kGamePlay.name, scene::kGamePlay.buildNumber, [this](Engine& e) {
      BuildGamePlaySceneFromList(e, folder / "levels.json");
    });
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Stores the progress, loads the gameplay scene and lets it settle; the trace starts afresh.
  void Start(int32_t level, int32_t unlocked = 0, int32_t coins = 0) {
    engine.prefs().SetInt(pref::kActivity, level);
    engine.prefs().SetInt(pref::kUnlockLevel, unlocked);
    engine.prefs().SetInt(pref::kCoins, coins);
    ASSERT_TRUE(engine.LoadScene(scene::kGamePlay.name));
    Frames(3);
    trace.events.clear();
  }

  // --- Reaching into the scene ---------------------------------------------------------------
  UIManager& ui() { return *UIManager::Instance(); }
  ActivityManager& activities() { return *ActivityManager::Instance(); }
  ShapeHolder& shape() { return *activities().currentActivity->currentShape; }
  SceneObject& Path(const std::string& path) {
    SceneObject* found = engine.FindPath(path);
    EXPECT_NE(found, nullptr) << path;
    return *found;
  }
  bool Active(const std::string& path) {
    SceneObject* found = engine.FindPath(path);
    return found && found->ActiveInHierarchy();
  }
  std::string TextOf(const std::string& path) { return Path(path).Get<Text>()->text; }
  int Stars() {
    int shown = 0;
    for (int i = 1; i <= 3; ++i)
      shown += Active("Canvas/CompletePanel/Stars/Star" + std::to_string(i));
    return shown;
  }
  int32_t Pref(const char* key) { return engine.prefs().GetInt(key); }

  // --- Acting as the player ------------------------------------------------------------------
  void Tap(ScreenPoint at) {
    engine.pointer().QueuePress(at);
    engine.pointer().QueueRelease(at);
    Frames(2);
  }
  void TapPart(int i) {
    Placement& part = *shape().imageParts.at(size_t(i))->object().Get<Placement>();
    Tap(Camera::Primary(engine)->WorldToScreen(part.WorldPosition()));
  }
  void TapSwatch(int i) {
    Tap(ColorsMaker::Instance()
            ->colors.at(size_t(i))
            ->object()
            .Get<UiRect>()
            ->ScreenBounds()
            .Centre());
  }
  void TapObject(const std::string& path) {
    Tap(Path(path).Get<UiRect>()->ScreenBounds().Centre());
  }
  // Paints part p with swatch s and waits for its pop to end.
  void Paint(int s, int p) {
    TapSwatch(s);
    TapPart(p);
    Frames(12);
  }
  // Paints the last part and waits for the picture's pulse and the completion.
  void PaintLast(int s, int p) {
    Paint(s, p);
    Frames(90);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Frame();
  }

  // --- Reading the trace ---------------------------------------------------------------------
  std::vector<std::string> Values(const std::string& kind, const std::string& field) {
    std::vector<std::string> values;
    for (const auto& event : trace.OfKind(kind)) {
      const auto& value = event[field];
      values.push_back(value.is_string() ? value.get<std::string>() : value.dump());
    }
    return values;
  }
  std::vector<std::string> Screens() { return Values("screen", "name"); }
  // The game side's calls into the facade (the screens' own ad controllers make others).
  std::vector<std::string> AdCalls() {
    std::vector<std::string> calls;
    for (const auto& event : trace.OfKind("ad"))
      if (event.value("from", "") == "AdsManager") calls.push_back(event.value("call", ""));
    return calls;
  }
  std::vector<std::string> Scenes() { return Values("scene", "name"); }
  std::vector<std::string> PrefWrites(const std::string& key) {
    std::vector<std::string> values;
    for (const auto& event : trace.OfKind("pref"))
      if (event["key"] == key) values.push_back(event["value"].dump());
    return values;
  }

  std::filesystem::path folder;
  TraceCapture trace;
  LogCapture log;
  Engine engine;
};

using Strings = std::vector<std::string>;

}  // namespace mt::testing
