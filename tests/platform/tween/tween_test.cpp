// Tweens: curves, game and real time, completion callbacks and chains, and targets that die.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/placement.h"
#include "platform/tween/tween.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_rect.h"

namespace mt {
namespace {

// Checks easing curves as plain functions of t, then runs tweens through a real Engine. The
// TweenTest fixture puts a Placement and a Slider on one object; a test starts tweens on them,
// steps frames and reads the values back. Nothing moves until engine.Frame() runs, so durations
// translate into frame counts at 60 per second: 0.1 s is 6 frames and 0.5 s is 30.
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
    // The slider clamps to its maximum, so this must stay above the largest value tweened to
    // below, which is 9.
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
  // 15 frames are 0.25 s, half the duration, so the linear tween from 1 to 2 stands at 1.5.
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

// from + (to - from) * 1 is not always `to` in floating point (2 + (0.8 - 2) misses 0.8 by one
// step): the last step must write the target itself, or a return to a remembered size drifts.
TEST_F(TweenTest, TheLastStepWritesTheTargetBitForBitWhateverTheStart) {
  UiRect& rect = placement->object().Add<UiRect>();
  const float starts[] = {2, 0.1f, 3.7f, -1.3f};
  const float targets[] = {0.8f, 0.3f, 1.1f, 0.7f};
  for (float from : starts)
    for (float to : targets) {
      placement->SetScale({from, from, from});
      rect.scale = {from, from, from};
      // The start of -1.3 is used for both scales, but the slider begins at 0 instead.
      slider->SetValue(from < 0 ? 0 : from);
      Tween::Scale(*placement, {to, to, 1}, {.seconds = 0.1});
      Tween::Scale(rect, {to, 1, to}, {.seconds = 0.1});
      Tween::SliderValue(*slider, to * 7, {.seconds = 0.1});
      Frames(8);
      EXPECT_EQ(placement->scale(), (Vec3{to, to, 1})) << from << " to " << to;
      EXPECT_EQ(rect.scale, (Vec3{to, 1, to})) << from << " to " << to;
      // EXPECT_EQ is deliberate: EXPECT_FLOAT_EQ tolerates a few representable steps and would let
      // a near miss through.
      EXPECT_EQ(slider->value(), to * 7) << from << " to " << to;
    }
}

TEST_F(TweenTest, GameTimeFollowsTheTimeScaleAndRealTimeDoesNot) {
  engine.SetTimeScale(0.0001);
  Tween::Scale(*placement, {3, 3, 3}, {.seconds = 0.3});
  Tween::SliderValue(*slider, 4, {.seconds = 0.3, .time = TweenTime::Real});
  // These 30 frames are 0.5 s of real time but only 0.00005 s of game time, so the slider arrives
  // while the scale has barely left 1.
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
         // The inner callback outlives the outer one's body; its reference stays valid because
         // back is a local of the test.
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
  // Two of the 12 frames needed leave both tweens unfinished. Stop must come before Destroy, since
  // the slider sits on the destroyed object and its tween would otherwise end for that reason
  // instead.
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
  // The short tween ends after 6 frames; the long one keeps writing the slider until frame 60 and
  // so decides the final value.
  Frames(10);
  EXPECT_FALSE(second.Running());
  EXPECT_EQ(Tween::RunningCount(engine), 1u);  // the long one goes on
  Frames(60);
  EXPECT_FLOAT_EQ(slider->value(), 8);
}

}  // namespace
}  // namespace mt
