// The main loop every run of the game plays: the turn before a frame plays it, plays it as the
// run's last or ends the run without it, and a frame that quits the engine is the last. The
// simulator's sessions count on the last frame after their walk (its outcomes still come in),
// the driver on a failed script ending the run before another frame.
#include "app/run.h"

#include <gtest/gtest.h>

namespace mt {
namespace {

TEST(PlayFrames, TheTurnBeforeAFrameDecidesWhetherItIsPlayed) {
  struct Case {
    const char* name;
    FrameTurn third;       // the turn before the third frame
    int64_t framesPlayed;  // in all
    bool quitRequested;
  } cases[] = {
      {"stop: the run ends before the third frame", FrameTurn::Stop, 2, false},
      {"play last: the third frame is played, and the run ends", FrameTurn::PlayLast, 3, true},
  };
  for (const Case& c : cases) {
    Engine engine;
    int turns = 0, afterFrames = 0;
    PlayFrames(engine, {.before = [&](Engine&) { return ++turns == 3 ? c.third : FrameTurn::Play; },
                        .after = [&](Engine&) { ++afterFrames; }});
    EXPECT_EQ(turns, 3) << c.name;
    EXPECT_EQ(engine.time().frame, c.framesPlayed) << c.name;
    EXPECT_EQ(afterFrames, c.framesPlayed) << c.name;
    EXPECT_EQ(engine.quitRequested(), c.quitRequested) << c.name;
  }
}

TEST(PlayFrames, AFrameThatQuitsTheEngineIsTheLast) {
  Engine engine;
  int turns = 0;
  auto count = [&](Engine&) {
    ++turns;
    return FrameTurn::Play;
  };
  auto quitAtFive = [](Engine& e) {
    if (e.time().frame == 5) e.Quit();
  };
  PlayFrames(engine, {.before = count, .after = quitAtFive});
  EXPECT_EQ(engine.time().frame, 5);
  EXPECT_EQ(turns, 5);
}

}  // namespace
}  // namespace mt
