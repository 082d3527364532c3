// The primary pointer: one press or release per frame, and the first touch holding the pointer
// while other fingers come and go.
#include <gtest/gtest.h>

#include "platform/input/pointer.h"

namespace mt {
namespace {

struct FrameSeen {
  bool pressed, released, held;
  float x;
};

void ExpectFrame(Pointer& pointer, FrameSeen seen) {
  pointer.BeginFrame();
  EXPECT_EQ(pointer.pressedThisFrame(), seen.pressed);
  EXPECT_EQ(pointer.releasedThisFrame(), seen.released);
  EXPECT_EQ(pointer.held(), seen.held);
  EXPECT_FLOAT_EQ(pointer.position().x, seen.x);
}

TEST(PointerTest, APressAndReleaseQueuedTogetherTakeTwoFrames) {
  Pointer pointer;
  pointer.QueuePress({10, 0});
  pointer.QueueRelease({12, 0});
  ExpectFrame(pointer, {true, false, true, 10});
  ExpectFrame(pointer, {false, true, false, 12});
  ExpectFrame(pointer, {false, false, false, 12});
}

TEST(PointerTest, TheFirstTouchIsThePointerUntilItLifts) {
  Pointer pointer;
  pointer.QueueTouchDown(7, {100, 0});
  pointer.QueueTouchDown(8, {500, 0});  // a second finger: no press, no move
  pointer.QueueTouchMove(8, {600, 0});
  pointer.QueueTouchMove(7, {110, 0});
  ExpectFrame(pointer, {true, false, true, 110});
  pointer.QueueTouchUp(8, {600, 0});  // lifting the second finger releases nothing
  ExpectFrame(pointer, {false, false, true, 110});
  pointer.QueueTouchUp(7, {120, 0});
  pointer.QueueTouchMove(8, {700, 0});  // a finger that is not down does not move it
  ExpectFrame(pointer, {false, true, false, 120});
  pointer.QueueTouchDown(8, {300, 0});  // now another finger can take over
  ExpectFrame(pointer, {true, false, true, 300});
}

TEST(PointerTest, AHoveringMouseMovesThePointer) {
  Pointer pointer;
  pointer.QueueMove({40, 0});
  ExpectFrame(pointer, {false, false, false, 40});
}

TEST(PointerTest, TheWheelCountsTheNotchesOfOneFrameEvenWhileAFingerHolds) {
  Pointer pointer;
  pointer.QueueWheel(1);
  pointer.QueueWheel(0.5f);
  pointer.QueueTouchDown(3, {10, 0});
  pointer.QueueTouchUp(3, {10, 0});  // the release waits a frame; the wheel does not
  ExpectFrame(pointer, {true, false, true, 10});
  EXPECT_FLOAT_EQ(pointer.wheel(), 1.5f);
  pointer.QueueWheel(-2);
  ExpectFrame(pointer, {false, true, false, 10});
  EXPECT_FLOAT_EQ(pointer.wheel(), -2);
  ExpectFrame(pointer, {false, false, false, 10});
  EXPECT_FLOAT_EQ(pointer.wheel(), 0);
}

}  // namespace
}  // namespace mt
