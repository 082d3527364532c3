// The desktop loop's pacing: frames start on deadlines one period apart, whatever each frame
// took; a long stall restarts the schedule instead of bunching the frames after it.
#include "app/frame_pacer.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace mt
