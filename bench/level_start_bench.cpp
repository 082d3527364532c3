// The start of a level in the shipped gameplay scene, from its SVG file to its first frame, for
// pictures of 40 and of 1,000 parts (bench/gameplay_level.h). LevelStart times the whole and
// reports its three steps apart, in milliseconds per start:
//
//   scene_ms  the scene's builder: the bars, the palette bar and its swatch template, the panels,
//             one activity for the level (its picture not read yet)
//   level_ms  the scene's first frames, until the level is shown: reading the SVG file, building
//             the picture's objects, making the palette's swatches and numbering every part and
//             swatch
//   frame_ms  the first frame that draws the level, offscreen at 1080x1920, by a backend that
//             has drawn nothing of it yet, so that every part, the outline and every number is
//             rasterised (the scene's very first frame is veiled by its entrance and draws
//             nothing under it; measured here once the entrance has cleared)
//
// Every part is white with its number, as when a level starts.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/gameplay_level.h"
#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/render/render.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void LevelStart(benchmark::State& state) {
  mt::bench::LevelFolder level(int(state.range(0)));
  double scene = 0, shown = 0, frame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      mt::Engine engine;
      state.ResumeTiming();

      auto start = Clock::now();
      double builder = 0;
      if (!mt::bench::StartLevel(engine, level.list(), &builder)) {
        state.SkipWithError("the level was not shown");
        break;
      }
      auto shownAt = Clock::now();

      state.PauseTiming();
      // The scene's first frame is wholly veiled by its entrance (which covers the rest, so that
      // nothing under it is drawn); the level's own drawing starts in the frames after.
      mt::bench::SettleLevel(engine);
      // The window is there before the level: a backend that has drawn a frame, but nothing
      // of this level.
      mt::OffscreenBackend backend({.width = 1080, .height = 1920});
      mt::FrameModel blank;
      blank.screenWidth = 1080;
      blank.screenHeight = 1920;
      backend.DrawFrame(blank);
      state.ResumeTiming();
      auto drawStart = Clock::now();
      backend.DrawFrame(mt::GatherFrame(engine));
      auto drawnAt = Clock::now();

      scene += builder * 1000;
      shown += Milliseconds(start, shownAt) - builder * 1000;
      frame += Milliseconds(drawStart, drawnAt);
      state.PauseTiming();
    }  // the engine and the backend go, untimed
    state.ResumeTiming();
  }
  double starts = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["scene_ms"] = scene / starts;
  state.counters["level_ms"] = shown / starts;
  state.counters["frame_ms"] = frame / starts;
}
BENCHMARK(LevelStart)->Arg(40)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
