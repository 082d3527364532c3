// The camera aspect fix of the menus: a fixed 1.6 aspect the camera keeps, and the screen kept on.
#include "game/menus/camera_aspect.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/render/render.h"

namespace mt {
namespace {

TEST(CameraAspectTest, FixesTheAspectAndKeepsTheScreenOn) {
  Engine engine;
  engine.RegisterScene("Any", 0, [](Engine& e) {
    e.CreateObject("Fix").Add<CameraAspect>();
    e.CreateObject("Main Camera").Add<Camera>();
  });
  engine.LoadScene("Any");
  engine.Frame();
  Camera* camera = Camera::Primary(engine);
  ASSERT_NE(camera, nullptr);
  EXPECT_FLOAT_EQ(camera->aspect(), 1.6f);
  EXPECT_TRUE(engine.device().keepScreenOn);
  camera->SetAspect(0);  // refused: the override stays
  EXPECT_FLOAT_EQ(camera->aspect(), 1.6f);
  camera->ResetAspect();
  EXPECT_FLOAT_EQ(camera->aspect(), 1080.0f / 1920.0f);
}

}  // namespace
}  // namespace mt
