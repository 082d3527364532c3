// The desktop loop's pacing: frames start on deadlines one period apart, whatever each frame
// took; a long stall restarts the schedule instead of bunching the frames after it; presents
// that come back at once (a renderer that says it has vsync and has not) are no reason to run
// ahead, and presents that wait for the display pace the loop by themselves.
#include "app/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace mt {
namespace {

using namespace std::chrono_literals;

TEST(FramePacer, StartsEachFrameOnItsDeadline) {
  FramePacer pacer(0.010);
  FramePacer::Clock::time_point now{};
  now += pacer.Wait(now);  // the first frame sets the schedule going
  // Frames taking 2, 7 and 9 ms of a 10 ms period: each waits for the rest of its period.
  for (auto took : {2ms, 7ms, 9ms}) {
    auto start = now;
    now += took;
    auto wait = pacer.Wait(now);
    EXPECT_EQ(now + wait - start, 10ms) << "a frame of " << took.count() << " ms";
    now += wait;
  }
}

TEST(FramePacer, CatchesUpAShortOverrunAndRestartsAfterALongOne) {
  FramePacer pacer(0.010);
  FramePacer::Clock::time_point now{};
  pacer.Wait(now);  // the schedule starts: the next frame is due at 10 ms
  now += 10ms;
  now += 14ms;  // this frame overran its deadline by 4 ms
  EXPECT_EQ(pacer.Wait(now), 0ms);
  now += 2ms;  // the next one is short and waits for its own deadline, 30 ms from the start
  EXPECT_EQ(pacer.Wait(now), 4ms);
  now += 4ms + 100ms;  // a stall of many periods
  EXPECT_EQ(pacer.Wait(now), 0ms);
  EXPECT_EQ(pacer.Wait(now), 10ms) << "after a stall the schedule starts afresh from now";
}

// Frames of `work` each, presenting in `present`: the starts of 300 frames.
std::vector<FramePacer::Clock::time_point> FrameStarts(FramePacer& pacer,
                                                       FramePacer::Clock::duration work,
                                                       FramePacer::Clock::duration present) {
  std::vector<FramePacer::Clock::time_point> starts;
  FramePacer::Clock::time_point now{};
  for (int frame = 0; frame < 300; ++frame) {
    starts.push_back(now);
    now += work + present;
    now += pacer.Wait(now, present);
  }
  return starts;
}

TEST(FramePacer, PresentsThatReturnAtOnceLeaveTheLoopOnItsDeadlinesNeverAheadOfTheClock) {
  // Frames of 1 ms presenting in 50 us, as a software renderer's "vsync" does.
  FramePacer pacer(0.010);
  auto starts = FrameStarts(pacer, 1ms, 50us);
  for (size_t i = 2; i < starts.size(); ++i)  // the first frame set the schedule going
    ASSERT_EQ(starts[i] - starts[i - 1], 10ms) << "frame " << i;
  EXPECT_FALSE(pacer.PresentsWait());
}

TEST(FramePacer, PresentsThatWaitForTheDisplayPaceTheLoopByThemselves) {
  // The present returns at the display's blank: 7 ms of a 10 ms period.
  FramePacer pacer(0.010);
  FramePacer::Clock::time_point now{};
  for (int frame = 0; frame < 20; ++frame) now += 3ms + 7ms + pacer.Wait(now + 10ms, 7ms);
  EXPECT_TRUE(pacer.PresentsWait());
  EXPECT_EQ(pacer.Wait(now, 7ms), 0ms) << "no sleep on top of the present's wait";
  // A frame that presented nothing (the screen did not change) still waits for its deadline.
  EXPECT_EQ(pacer.Wait(now + 2ms), 8ms);
}

TEST(FramePacer, SomePresentsWaitingAmongManyThatDoNotKeepTheDeadlines) {
  // One present in four waits 5 ms (the window was busy), the others return at once.
  FramePacer pacer(0.010);
  FramePacer::Clock::time_point now{};
  for (int frame = 0; frame < 40; ++frame) {
    auto present = frame % 4 == 0 ? FramePacer::Clock::duration(5ms) : 50us;
    now += 1ms + present;
    auto wait = pacer.Wait(now, present);
    EXPECT_FALSE(pacer.PresentsWait());
    EXPECT_LE(wait, 10ms);
    now += wait;
  }
}

}  // namespace
}  // namespace mt
