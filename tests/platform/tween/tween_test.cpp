// Tweens: curves, game and real time, completion callbacks and chains, and targets that die.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/placement.h"
#include "platform/tween/tween.h"
#include "platform/ui/slider.h"

namespace mt {
namespace {

struct CurveCase {
  Ease ease;
  float half;  // the value at t = 0.5
};

class EaseTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(EaseTest, StartsAtZeroEndsAtOneAndFollowsItsShape) {
  EXPECT_FLOAT_EQ(EaseAt(GetParam().ease, 0), 0);
  EXPECT_FLOAT_EQ(EaseAt(GetParam().ease, 1), 1);
  EXPECT_NEAR(EaseAt(GetParam().ease, 0.5f), GetParam().half, 1e-5);
  EXPECT_FLOAT_EQ(EaseAt(GetParam().ease, 2), 1);  // clamped
}

INSTANTIATE_TEST_SUITE_P(
    Curves, EaseTest,
    ::testing::Values(CurveCase{Ease::Linear, 0.5f}, CurveCase{Ease::QuadraticOut, 0.75f},
                      CurveCase{Ease::CubicOut, 0.875f}, CurveCase{Ease::QuinticOut, 0.96875f},
                      CurveCase{Ease::QuinticInOut, 0.5f}, CurveCase{Ease::SineInOut, 0.5f}));

class TweenTest : public ::testing::Test {
 protected:
  TweenTest() {
    SceneObject& object = engine.CreateObject("Target");
    placement = &object.Add<Placement>();
    slider = &object.Add<Slider>();
    slider->SetMaxValue(10);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Frame();
  }
  Engine engine;  // 1/60 s per frame
  Placement* placement;
  Slider* slider;
};

TEST_F(TweenTest, ReachesTheTargetExactlyThenCallsBackOnce) {
  int done = 0;
  Tween::Scale(*placement, {2, 2, 2},
               {.seconds = 0.5, .ease = Ease::Linear, .onDone = [&] { ++done; }});
  Frames(15);
  EXPECT_NEAR(placement->scale().x, 1.5f, 1e-4);
  EXPECT_EQ(done, 0);
  Frames(15);
  EXPECT_EQ(placement->scale(), (Vec3{2, 2, 2}));
  EXPECT_EQ(done, 1);
  Frames(10);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(Tween::RunningCount(engine), 0u);
}

TEST_F(TweenTest, GameTimeFollowsTheTimeScaleAndRealTimeDoesNot) {
  engine.SetTimeScale(0.0001);
  Tween::Scale(*placement, {3, 3, 3}, {.seconds = 0.3});
  Tween::SliderValue(*slider, 4, {.seconds = 0.3, .time = TweenTime::Real});
  Frames(30);
  EXPECT_LT(placement->scale().x, 1.01f);
  EXPECT_FLOAT_EQ(slider->value(), 4);
  engine.SetTimeScale(1);
  Frames(30);
  EXPECT_FLOAT_EQ(placement->scale().x, 3);
}

TEST_F(TweenTest, ACallbackCanChainTheNextTween) {
  bool back = false;
  Handle<Placement> target = placement->handle<Placement>();
  Tween::Scale(
      *placement, {2, 2, 2},
      {.seconds = 0.1, .onDone = [&, target] {
         Tween::Scale(*target, {1, 1, 1}, {.seconds = 0.1, .onDone = [&] { back = true; }});
       }});
  Frames(6);
  EXPECT_FLOAT_EQ(placement->scale().x, 2);  // the chained tween starts on the next frame
  Frames(6);
  EXPECT_TRUE(back);
  EXPECT_FLOAT_EQ(placement->scale().x, 1);
}

TEST_F(TweenTest, ADestroyedTargetOrAStoppedHandleEndsTheTweenWithoutItsCallback) {
  bool called = false;
  TweenHandle stopped =
      Tween::SliderValue(*slider, 9, {.seconds = 0.2, .onDone = [&] { called = true; }});
  Tween::Scale(*placement, {2, 2, 2}, {.seconds = 0.2, .onDone = [&] { called = true; }});
  Frames(2);
  stopped.Stop();
  engine.Destroy(placement->object());
  Frames(30);
  EXPECT_FALSE(called);
  EXPECT_FALSE(stopped.Running());
  EXPECT_EQ(Tween::RunningCount(engine), 0u);
}

TEST_F(TweenTest, TweensOnOneTargetDoNotStopEachOther) {
  Tween::SliderValue(*slider, 8, {.seconds = 1, .ease = Ease::Linear});
  TweenHandle second = Tween::SliderValue(*slider, 2, {.seconds = 0.1, .ease = Ease::Linear});
  Frames(10);
  EXPECT_FALSE(second.Running());
  EXPECT_EQ(Tween::RunningCount(engine), 1u);  // the long one goes on
  Frames(60);
  EXPECT_FLOAT_EQ(slider->value(), 8);
}

}  // namespace
}  // namespace mt
