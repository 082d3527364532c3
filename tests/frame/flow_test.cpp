// The scene flow: the loading screen, the timed splash and the watchdog starter.
#include <gtest/gtest.h>

#include "frame/flow/loading.h"
#include "frame/flow/preempt_anrs.h"
#include "frame/flow/splash.h"
#include "platform/android/anr_supervisor.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

// Each test steps its own engine by hand: a requested scene is built in the next Frame, and its
// components start in the one after.
class Flow : public ::testing::Test {
 protected:
  Engine engine;
  TraceMemory trace;
  void SetUp() override { Trace::AddSink(&trace); }
  // The sink is registered by address, so it has to go before the trace member is destroyed.
  void TearDown() override { Trace::RemoveSink(&trace); }

  // A scene with a configured Loading and its overlay, as every menu scene has.
  static void MenuScene(Engine& e, const std::string& label) {
    SceneObject& loading = e.CreateObject("Loading");
    SceneObject& overlay = e.CreateObject("Overlay", &loading);
    overlay.SetActive(false);
    // A handle rather than a pointer, because the overlay is destroyed with its scene.
    loading.Add<Loading>().loadingPanel = overlay.handle();
    e.CreateObject(label);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Frame();
  }
};

TEST_F(Flow, LoadingShowsItsOverlayUntilTheNewSceneTakesOver) {
  engine.RegisterScene("MainMenu", 1, [](Engine& e) { MenuScene(e, "InMenu"); });
  engine.RegisterScene("LevelSelection", 2, [](Engine& e) { MenuScene(e, "InList"); });
  engine.LoadScene("MainMenu");
  Frames(2);
  SceneObject* overlay = engine.FindPath("Loading/Overlay");
  ASSERT_NE(overlay, nullptr);
  EXPECT_FALSE(overlay->activeSelf());

  Loading::Instance()->LoadScene("LevelSelection");
  // The overlay appears inside the call, before any frame. This pointer must not be used after the
  // next Frame, which replaces the scene, so later checks look the path up again.
  EXPECT_TRUE(overlay->activeSelf());
  engine.Frame();
  EXPECT_EQ(engine.activeScene(), "LevelSelection");
  ASSERT_NE(engine.FindPath("Loading/Overlay"), nullptr);
  EXPECT_FALSE(engine.FindPath("Loading/Overlay")->activeSelf());  // the new scene's own
  EXPECT_NE(Loading::Instance(), nullptr);
  EXPECT_EQ(Loading::Instance()->object().Find("Overlay"), engine.FindPath("Loading/Overlay"));
}

TEST_F(Flow, ASceneWithoutLoadingStillChangesScene) {
  engine.RegisterScene("Bare", 1, [](Engine& e) { e.CreateObject("Nothing"); });
  engine.RegisterScene("GamePlay", 2, [](Engine& e) { e.CreateObject("InGame"); });
  engine.LoadScene("Bare");
  Frames(1);
  // The scene has no Loading, so Instance makes one without a loadingPanel; LoadScene then has no
  // overlay to show and must still change the scene.
  Loading* bare = Loading::Instance();
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->object().name(), "Loading");
  bare->LoadScene("GamePlay");
  Frames(2);
  EXPECT_EQ(engine.activeScene(), "GamePlay");
}

TEST_F(Flow, TimedSplashLoadsItsSceneAfterTenSecondsOfGameTime) {
  engine.RegisterScene("First", 0, [](Engine& e) {
    e.CreateObject("Splash").Add<Splashh>().Scene_Name = "MainMenu";
  });
  engine.RegisterScene("MainMenu", 1, [](Engine& e) { e.CreateObject("InMenu"); });
  engine.LoadScene("First");
  Frames(2);  // built, then started
  EXPECT_TRUE(engine.device().keepScreenOn);
  double started = engine.time().gameTime;
  engine.SetTimeScale(0.5);  // ten game seconds are twenty real ones
  while (engine.activeScene() != "MainMenu" && engine.time().realTime < 60) engine.Frame();
  // Also fails if the loop stopped at its limit of 60 real seconds.
  EXPECT_EQ(engine.activeScene(), "MainMenu");
  // A frame lasts 1/60 s, or 1/120 s of game time at half speed, so the tolerance of 0.05 covers
  // about six frames.
  EXPECT_NEAR(engine.time().gameTime - started, 10.0, 0.05);
}

TEST_F(Flow, WatchdogStarterPersistsAndCallsCreateThenStart) {
  engine.RegisterScene("First", 0, [](Engine& e) { e.CreateObject("ANR").Add<PreemptANRs>(); });
  engine.RegisterScene("Next", 1, [](Engine& e) { e.CreateObject("Other"); });
  engine.LoadScene("First");
  Frames(2);
  engine.LoadScene("Next");
  Frames(1);
  EXPECT_NE(engine.FindByName("ANR"), nullptr);
  std::vector<std::string> calls;
  for (const auto& event : trace.events)
    if (event["kind"] == "android") calls.push_back(event["call"]);
  // Comparing the whole list fixes the order and also shows that the scene change did not trigger
  // a second create or start.
  EXPECT_EQ(calls, (std::vector<std::string>{"create", "start"}));
  EXPECT_TRUE(ANRSupervisor::running());
  // The running state is static and outlives this engine, so it is cleared for the tests that
  // follow.
  ANRSupervisor::stop();
}

}  // namespace
}  // namespace mt
