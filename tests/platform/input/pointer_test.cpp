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

// Every finger down is followed for gestures, the primary first, while the primary's own press
// and release keep their one-per-frame pace.
TEST(PointerTest, TouchesListTheFingersDownThePrimaryFirst) {
  Pointer pointer;
  auto seen = [&pointer] {
    std::vector<std::pair<int, float>> fingers;
    for (const Pointer::Touch& touch : pointer.touches())
      fingers.push_back({touch.finger, touch.position.x});
    return fingers;
  };
  using Seen = std::vector<std::pair<int, float>>;
  pointer.QueueTouchDown(7, {100, 0});
  pointer.QueueTouchDown(8, {500, 0});
  pointer.QueueTouchMove(8, {600, 0});
  ExpectFrame(pointer, {true, false, true, 100});
  EXPECT_TRUE(pointer.touching());
  EXPECT_EQ(seen(), (Seen{{7, 100}, {8, 600}}));
  pointer.QueueTouchDown(9, {900, 0});
  pointer.QueueTouchMove(7, {150, 0});
  pointer.QueueTouchUp(8, {600, 0});
  ExpectFrame(pointer, {false, false, true, 150});
  EXPECT_EQ(seen(), (Seen{{7, 150}, {9, 900}}));
  pointer.QueueTouchUp(7, {150, 0});
  pointer.QueueTouchMove(9, {950, 0});  // left down: followed, though it is not the pointer
  ExpectFrame(pointer, {false, true, false, 150});
  EXPECT_TRUE(seen().empty());
  pointer.QueueTouchDown(3, {30, 0});
  ExpectFrame(pointer, {true, false, true, 30});
  EXPECT_EQ(seen(), (Seen{{3, 30}, {9, 950}}));
}

TEST(PointerTest, NoTouchesWhileTheMouseOrATakerHoldsThePointer) {
  Pointer pointer;
  pointer.QueuePress({10, 0});
  pointer.QueueTouchDown(1, {20, 0});
  ExpectFrame(pointer, {true, false, true, 10});
  EXPECT_TRUE(pointer.touches().empty());
  EXPECT_FALSE(pointer.touching());
  pointer.QueueRelease({10, 0});
  pointer.QueueTouchUp(1, {20, 0});
  ExpectFrame(pointer, {false, true, false, 10});
  ExpectFrame(pointer, {false, false, false, 10});

  pointer.AddTaker([](ScreenPoint at) { return at.x < 50; });
  pointer.QueueTouchDown(4, {10, 0});
  pointer.QueueTouchDown(5, {300, 0});  // joins a gesture the layer holds: the layer's too
  pointer.BeginFrame();
  EXPECT_TRUE(pointer.touches().empty());
  EXPECT_FALSE(pointer.touching());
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

// A layer over the game takes the presses that land on it, with their releases; the game sees
// none of them, and presses elsewhere stay the game's.
TEST(PointerTest, ATakerHoldsThePressesItAcceptsAndTheGameSeesNone) {
  Pointer pointer;
  int taker = pointer.AddTaker([](ScreenPoint at) { return at.x >= 100; });
  pointer.QueuePress({150, 0});
  pointer.QueueRelease({20, 0});  // released off the layer: still the taker's gesture
  ExpectFrame(pointer, {false, false, false, 150});
  EXPECT_EQ(pointer.taker(), taker);
  EXPECT_TRUE(pointer.raw().pressed);
  ExpectFrame(pointer, {false, false, false, 20});
  EXPECT_TRUE(pointer.raw().released);
  EXPECT_EQ(pointer.taker(), taker);
  pointer.QueuePress({50, 0});
  ExpectFrame(pointer, {true, false, true, 50});
  EXPECT_EQ(pointer.taker(), 0);
}

TEST(PointerTest, TheNewestTakerIsAskedFirst) {
  Pointer pointer;
  int below = pointer.AddTaker([](ScreenPoint) { return true; });
  int above = pointer.AddTaker([](ScreenPoint at) { return at.y < 10; });
  pointer.QueuePress({0, 5});
  pointer.BeginFrame();
  EXPECT_EQ(pointer.taker(), above);
  pointer.QueueRelease({0, 5});
  pointer.QueuePress({0, 50});
  pointer.BeginFrame();
  pointer.BeginFrame();
  EXPECT_EQ(pointer.taker(), below);
}

// A layer that goes while its press is held takes the rest of that gesture with it: the game
// does not see a release of a press it never saw.
TEST(PointerTest, AGestureOfARemovedTakerGoesToNobody) {
  Pointer pointer;
  int taker = pointer.AddTaker([](ScreenPoint) { return true; });
  pointer.QueuePress({10, 0});
  pointer.BeginFrame();
  pointer.RemoveTaker(taker);
  EXPECT_EQ(pointer.taker(), Pointer::kGone);
  EXPECT_FALSE(pointer.held());
  pointer.QueueRelease({10, 0});
  ExpectFrame(pointer, {false, false, false, 10});
  pointer.QueuePress({10, 0});
  ExpectFrame(pointer, {true, false, true, 10});
}

TEST(PointerTest, AWheelTurnedOverALayerIsTheLayers) {
  Pointer pointer;
  pointer.AddTaker([](ScreenPoint at) { return at.y < 100; });
  pointer.QueueMove({10, 50});
  pointer.QueueWheel(2);
  pointer.BeginFrame();
  EXPECT_FLOAT_EQ(pointer.wheel(), 0);
  pointer.QueueMove({10, 500});
  pointer.QueueWheel(2);
  pointer.BeginFrame();
  EXPECT_FLOAT_EQ(pointer.wheel(), 2);
}

}  // namespace
}  // namespace mt
