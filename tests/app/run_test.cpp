// The main loop every run of the game plays: the turn before a frame plays it, plays it as the
// run's last or ends the run without it, and a frame that quits the engine is the last. The
// simulator's sessions count on the last frame after their walk (its outcomes still come in),
// the driver on a failed script ending the run before another frame. And the driver's set-up of
// a run in a window, which takes the device from the desktop and then the options' own.
#include "app/run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/render/bitmap.h"
#include "tests/support/temp_folder.h"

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

// A run in a window takes its device from the desktop (the display's memory, no covered edges);
// a simulated phone's covered edges still apply there and are drawn over the game, screenshots
// included. SDL's dummy video driver gives the window here; the downloads go to a closed
// loopback port.
TEST(DesktopRun, KeepsTheSimulatedPhonesCoveredEdges) {
  testing::TempFolder folder("desktop");
  std::ofstream(folder / "run.script") << "wait-real 0.3\nscreenshot edges.png\nquit\n";
  std::string command =
      "cd '" + folder.path().string() +
      "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" +
      (folder / "user-data").string() +
      "' MIROTALE_AD_IDS_LINK=http://127.0.0.1:9/ MIROTALE_IP_LOOKUP_URL=http://127.0.0.1:9/ "
      "MIROTALE_GEO_LOOKUP_URL=http://127.0.0.1:9/ MIROTALE_PROMO_LINK=http://127.0.0.1:9/ "
      "MIROTALE_LOCAL_ENV=/nonexistent/mirotale-local.env MIROTALE_APPLOVIN_SDK_KEY= " +
      std::string(MIROTALE_BINARY) +
      " --script run.script --data-dir data --screen 1125x2436@458 --safe-area notched "
      "2>stderr.txt";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  auto loaded = LoadPngFile(folder / "edges.png");
  ASSERT_TRUE(loaded) << loaded.error();
  const auto& shot = *loaded;
  auto dark = [&](int x, int y) {
    const uint8_t* pixel = &shot->rgba[(size_t(y) * size_t(shot->width) + size_t(x)) * 4];
    return pixel[0] < 40 && pixel[1] < 40 && pixel[2] < 40;
  };
  EXPECT_TRUE(dark(5, 5)) << "the status bar's strip";
  EXPECT_TRUE(dark(5, shot->height - 5)) << "the home indicator's strip";
  EXPECT_FALSE(dark(5, shot->height / 2)) << "the game, between them";
}

}  // namespace
}  // namespace mt
