// The gameplay scene as the headless driver plays it: a script taps a swatch, then a part, and
// the trace shows the paint's sound, the accuracy text and, after the last part, the completion.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/first_scene.h"
#include "app/gameplay_scene.h"
#include "game/activity_manager.h"
#include "game/colors_maker.h"
#include "platform/physics2d/physics2d.h"
#include "platform/render/render.h"
#include "platform/script/script_runner.h"
#include "platform/ui/ui_rect.h"

namespace mt {
namespace {

class GamePlaySceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Trace::AddSink(&trace);
    RegisterScenes(engine);
    ASSERT_TRUE(engine.LoadScene(kGamePlayScene));
    for (int i = 0; i < 3; ++i) engine.Frame();
  }
  void TearDown() override { Trace::RemoveSink(&trace); }

  std::string TapSwatch(size_t i) {
    ScreenPoint at =
        ColorsMaker::Instance()->colors.at(i)->object().Get<UiRect>()->ScreenBounds().Centre();
    return fmt::format("tap {} {}\n", at.x, at.y);
  }
  std::string TapPart(size_t i) {
    ShapeHolder& shape = *ActivityManager::Instance()->currentActivity->currentShape;
    SceneObject& part = shape.imageParts.at(i)->object();
    // A point where this part is the top hit: parts may lie over one another (the door over
    // the wall), so the centre will not always do.
    WorldMap map = part.Get<Placement>()->ToWorld();
    for (const Ring& ring : part.Get<Sprite>()->shape->rings)
      for (Vec2 corner : ring)
        for (float t : {0.5f, 0.8f, 0.9f}) {
          Vec2 local{corner.x * t, corner.y * t};
          Vec2 world = map.Apply(local);
          if (HitTest::Of(engine).FirstAt(world) == part.Get<HitPolygon>()) {
            ScreenPoint at = Camera::Primary(engine)->WorldToScreen({world.x, world.y, 0});
            return fmt::format("tap {} {}\n", at.x, at.y);
          }
        }
    ADD_FAILURE() << "no point of part " << i << " is on top";
    return "";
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

  TraceMemory trace;
  Engine engine;
};

TEST_F(GamePlaySceneTest, ShowsTheHousePictureWithOneSwatchPerPart) {
  ShapeHolder* shape = ActivityManager::Instance()->currentActivity->currentShape.get();
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->imageParts.size(), 7u);
  EXPECT_EQ(ColorsMaker::Instance()->colors.size(), 7u);
  bool screen = false;
  for (const auto& event : trace.events)
    screen |= event["kind"] == "screen" && event["name"] == "Game_Play";
  EXPECT_TRUE(screen);
}

TEST_F(GamePlaySceneTest, AScriptPaintsAPartAndThenCompletesThePicture) {
  std::string script = TapSwatch(0) + TapPart(0) +
                       "until trace sound \"bubble\" 2\n"
                       "expect trace paint \"wall\"\n"
                       "expect text Canvas/Percentage \"14%\"\n";
  // The windows share a colour: painting each from the other's swatch leaves both unmatched.
  script += TapSwatch(4) + TapPart(3) + "wait 0.2\n" + TapSwatch(3) + TapPart(4) + "wait 0.2\n";
  for (size_t i : {1, 2, 5, 6}) script += TapSwatch(i) + TapPart(i) + "wait 0.2\n";
  script +=
      "until trace activity \"complete\" 5\n"
      "expect text Canvas/CompletePanel/Accuracy \"Accuracy: 71%\"\n"
      "expect active Canvas/Confetti\n";
  EXPECT_EQ(Run(script), "");
  int sounds = 0;
  for (const auto& event : trace.events) {
    sounds += event["kind"] == "sound";
    if (event["kind"] == "activity") {
      EXPECT_EQ(event["isMatched"], false);
    }
  }
  EXPECT_EQ(sounds, 7);
}

}  // namespace
}  // namespace mt
