// The main camera's view: screen points to world points at a depth, and back.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/render/render.h"

namespace mt {
namespace {

struct ScreenCase {
  ScreenPoint screen;
  Vec3 world;
};

class CameraTest : public ::testing::TestWithParam<ScreenCase> {
 protected:
  // Depth is measured from the camera, so with the eye at z = -10 a depth of 10 lands on the plane
  // z = 0, which the test expects.
  CameraTest() : engine(Settings()) {
    SceneObject& object = engine.CreateObject("Camera");
    object.Add<Placement>().SetPosition({1, 2, -10});
    camera = &object.Add<Camera>();
    camera->halfHeight = 5;
  }
  // Static because the constructor calls it to build the engine, before the fixture's members
  // exist. 1000 by 2000 pixels gives the aspect of 0.5; with a half height of 5, 2000 pixels span
  // 10 units, or 200 pixels a unit. Screen (250, 1500) is thus x = 1 + (250 - 500) / 200 = -0.25
  // and y = 2 - (1500 - 1000) / 200 = -0.5.
  static EngineSettings Settings() {
    EngineSettings settings;
    settings.device.screenWidth = 1000;
    settings.device.screenHeight = 2000;
    return settings;
  }
  Engine engine;
  Camera* camera;
};

TEST_P(CameraTest, ScreenToWorldAtDepthTenAndBack) {
  EXPECT_FLOAT_EQ(camera->aspect(), 0.5f);
  Vec3 world = camera->ScreenToWorld(GetParam().screen, 10);
  EXPECT_FLOAT_EQ(world.x, GetParam().world.x);
  EXPECT_FLOAT_EQ(world.y, GetParam().world.y);
  EXPECT_FLOAT_EQ(world.z, 0);
  ScreenPoint back = camera->WorldToScreen(world);
  // The way back is compared in pixels, with room for float rounding.
  EXPECT_NEAR(back.x, GetParam().screen.x, 1e-3);
  EXPECT_NEAR(back.y, GetParam().screen.y, 1e-3);
}

// The view is 10 units high and 5 wide around (1, 2); screen y grows downwards.
INSTANTIATE_TEST_SUITE_P(Points, CameraTest,
                         ::testing::Values(ScreenCase{{500, 1000}, {1, 2, 0}},
                                           ScreenCase{{0, 0}, {-1.5f, 7, 0}},
                                           ScreenCase{{1000, 2000}, {3.5f, -3, 0}},
                                           ScreenCase{{250, 1500}, {-0.25f, -0.5f, 0}}));

// The overlay is created first, so taking simply the first camera would fail here. Once the main
// object is inactive the result is null: the non-primary overlay is no fallback.
TEST(CameraPrimary, IsTheFirstActivePrimaryCamera) {
  Engine engine;
  EXPECT_EQ(Camera::Primary(engine), nullptr);
  SceneObject& overlay = engine.CreateObject("Overlay");
  overlay.Add<Camera>().primary = false;
  SceneObject& main = engine.CreateObject("Main");
  Camera& camera = main.Add<Camera>();
  EXPECT_EQ(Camera::Primary(engine), &camera);
  main.SetActive(false);
  EXPECT_EQ(Camera::Primary(engine), nullptr);
}

}  // namespace
}  // namespace mt
