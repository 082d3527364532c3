// The fading splash and the tappable world object that loads a scene.
#include <gtest/gtest.h>

#include "frame/flow/open_level.h"
#include "frame/flow/splash.h"
#include "platform/physics2d/physics2d.h"
#include "platform/render/render.h"

namespace mt {
namespace {

class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.RegisterScene("First", 0, [](Engine& e) {
      // The splash comes before the camera, so its creation step must still find it.
      SceneObject& splash = e.CreateObject("Splash");
      splash.Add<Sprite>().color = {0.2f, 0.4f, 0.6f, 1};
      // Refers to the number MainMenu is registered with below; Splashh, by contrast, names its
      // scene.
      splash.Add<Splash>().levelNum = 1;
      SceneObject& camera = e.CreateObject("Main Camera");
      camera.Add<Placement>().SetPosition({0, 0, -10});
      camera.Add<Camera>();
    });
    engine.RegisterScene("MainMenu", 1, [](Engine& e) { e.CreateObject("InMenu"); });
  }
  Engine engine;
};

TEST_F(SplashTest, LeavesAfterOneAndAHalfGameSecondsFadingOverTheLastOne) {
  engine.LoadScene("First");
  engine.Frame();  // built
  EXPECT_FLOAT_EQ(Camera::Main(engine)->aspect(), 1.6f);
  EXPECT_TRUE(engine.device().keepScreenOn);
  engine.SetTimeScale(0.5);  // game time, not real time: 1.5 game seconds are 3 real ones
  double started = engine.time().gameTime;
  Sprite* picture = engine.FindByName("Splash")->Get<Sprite>();
  // -1 lies outside the alpha range and means not sampled yet, so each value is taken once, in the
  // first frame at or past its time.
  float alphaAtHalf = -1, alphaAtOneAndAQuarter = -1;
  Color late;
  while (engine.activeScene() == "First" && engine.time().realTime < 10) {
    engine.Frame();
    // The load destroys the splash and its sprite, so picture must not be read after the scene has
    // changed.
    if (engine.activeScene() != "First") break;
    double elapsed = engine.time().gameTime - started;
    if (alphaAtHalf < 0 && elapsed >= 0.5) alphaAtHalf = picture->color.a;
    if (alphaAtOneAndAQuarter < 0 && elapsed >= 1.25) {
      alphaAtOneAndAQuarter = picture->color.a;
      late = picture->color;
    }
  }
  EXPECT_EQ(engine.activeScene(), "MainMenu");
  EXPECT_NEAR(engine.time().gameTime - started, 1.5, 0.05);
  EXPECT_FLOAT_EQ(alphaAtHalf, 1);  // opaque while more than a second is left
  // Over the last second alpha equals the time left: 1.5 - 1.25 = 0.25. The sample can come one
  // frame late, 1/120 s at half speed, which 0.02 allows for.
  EXPECT_NEAR(alphaAtOneAndAQuarter, 0.25, 0.02);
  EXPECT_EQ((Color{late.r, late.g, late.b, 1}), (Color{0.2f, 0.4f, 0.6f, 1}));  // only alpha fades
}

class OpenLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.RegisterScene("World", 0, [](Engine& e) {
      SceneObject& camera = e.CreateObject("Main Camera");
      camera.Add<Placement>().SetPosition({0, 0, -10});
      camera.Add<Camera>().halfHeight = 5;
      SceneObject& door = e.CreateObject("Door");
      door.Add<Placement>().SetPosition({2, 0, 0});
      // The ring is relative to the door at (2, 0), so it covers x from 1 to 3 and y from -1 to 1.
      door.Add<HitPolygon>().SetRings({{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}});
      door.Add<OpenLevel>().levelName = "Next";
      e.MarkPersistent(door);  // kept, so that its scale can be read after the load
    });
    engine.RegisterScene("Next", 1, [](Engine& e) { e.CreateObject("There"); });
    engine.LoadScene("World");
    engine.Frame();
    engine.Frame();
  }
  // The pointer takes screen points, so world positions go through the camera first.
  ScreenPoint At(Vec2 world) {
    return Camera::Primary(engine)->WorldToScreen({world.x, world.y, 0});
  }
  // Looks the door up anew; it is persistent, so this works in both scenes.
  float Scale() { return engine.FindByName("Door")->Get<Placement>()->scale().x; }
  Engine engine;
};

TEST_F(OpenLevelTest, PressShrinksAndReleaseRestoresAndLoadsAtOnce) {
  // Queued input acts only when the next Frame runs.
  engine.pointer().QueuePress(At({2, 0}));
  engine.Frame();
  EXPECT_FLOAT_EQ(Scale(), 0.9f);
  EXPECT_EQ(engine.activeScene(), "World");
  engine.pointer().QueueRelease(At({-3, 3}));  // released elsewhere: still the press's release
  engine.Frame();
  EXPECT_EQ(engine.activeScene(), "Next");
  EXPECT_FLOAT_EQ(Scale(), 1);
  // Scale reads x alone, so z is checked here.
  EXPECT_EQ(engine.FindByName("Door")->Get<Placement>()->scale().z, 1);
}

TEST_F(OpenLevelTest, APressThatBeginsElsewhereDoesNothing) {
  engine.pointer().QueuePress(At({-2, 0}));
  engine.Frame();
  // Released inside the door, which shows that a release without its press there is not enough.
  engine.pointer().QueueRelease(At({2, 0}));
  engine.Frame();
  // One more frame, so that a load requested by the release would have shown by now.
  engine.Frame();
  EXPECT_FLOAT_EQ(Scale(), 1);
  EXPECT_EQ(engine.activeScene(), "World");
}

}  // namespace
}  // namespace mt
