// The level list over a folder of many pictures (no level list file, so every SVG file is a
// level), for 100 and 10,000 levels, half of them done. LevelList times a visit and reports its
// steps apart, in milliseconds per visit; every frame is drawn offscreen at 1080x1920:
//
//   build_ms   the scene: the folder read, a card per level, and its first frame
//   page_ms    the frames until every thumbnail of the visible page is made (read from its
//              file, built and rasterised, a few files a frame), in all; page_frames: how many
//   frame_ms   a frame once the page is there (the mean of kSteadyFrames, since one frame on a
//              shared machine is noisy)
//   scroll_ms  the frames until the page below is made, after the list scrolled by a page
//   worst_ms   the longest single frame of the visit: what a stall would show
//
// and `read`, the pictures read from their files during the visit: the visible pages' only,
// never every level's.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/scenes/level_selection_scene.h"
#include "frame/pref_keys.h"
#include "game/level_thumbnails.h"
#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/render/render.h"
#include "platform/ui/scroll_view.h"

namespace {

using Clock = std::chrono::steady_clock;

// Steady frames timed a visit.
constexpr int kSteadyFrames = 20;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// A folder of n pictures, each a few coloured parts with curves and an outline layer.
std::filesystem::path WriteFolder(int n) {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("mirotale-list-" + std::to_string(n) + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (int i = 0; i < n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%05d.svg", i);
    std::ofstream(folder / name)
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">\n"
           "  <path id=\"sky\" fill=\"#4fc3f7\" d=\"M0 0 H100 V60 H0 Z\"/>\n"
           "  <path id=\"hill\" fill=\"#66bb6a\" d=\"M0 60 C30 40 70 40 100 60 V100 H0 Z\"/>\n"
           "  <circle id=\"sun\" fill=\"#ffd64f\" cx=\""
        << 20 + i % 60 << "\" cy=\"25\" r=\"12\"/>\n"
        << "  <path id=\"house\" fill=\"#e87052\" d=\"M40 55 L55 42 L70 55 V80 H40 Z\"/>\n"
           "  <g id=\"outline\" fill=\"none\" stroke=\"#222222\" stroke-width=\"1\">\n"
           "    <path d=\"M0 60 C30 40 70 40 100 60\"/><circle cx=\"50\" cy=\"25\" r=\"12\"/>\n"
           "    <path d=\"M40 55 L55 42 L70 55 V80 H40 Z\"/>\n"
           "  </g>\n</svg>\n";
  }
  return folder;
}

void LevelList(benchmark::State& state) {
  int levels = int(state.range(0));
  std::filesystem::path folder = WriteFolder(levels);
  double build = 0, page = 0, frame = 0, scroll = 0, worst = 0, pageFrames = 0;
  size_t read = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      mt::Engine engine;
      engine.prefs().SetInt(mt::pref::kUnlockLevel, levels / 2);
      mt::OffscreenBackend backend({.width = 1080, .height = 1920});
      mt::FrameModel blank;
      blank.screenWidth = 1080;
      blank.screenHeight = 1920;
      backend.DrawFrame(blank);
      mt::LevelThumbnails& thumbnails = mt::LevelThumbnails::Of(engine);
      state.ResumeTiming();

      // One frame and its drawing; its time goes to the worst.
      auto step = [&] {
        auto from = Clock::now();
        engine.Frame();
        backend.DrawFrame(mt::GatherFrame(engine));
        double took = Milliseconds(from, Clock::now());
        worst = std::max(worst, took);
        return took;
      };
      // Frames until a frame reads no picture (the page is made); their time in all.
      auto fill = [&](double* frames) {
        double spent = 0;
        for (int i = 0; i < 200; ++i) {
          size_t before = thumbnails.picturesRead();
          spent += step();
          if (frames) *frames += 1;
          if (thumbnails.picturesRead() == before && i > 1) break;
        }
        return spent;
      };

      auto start = Clock::now();
      mt::BuildLevelSelectionScene(engine, folder / "levels.json");
      build += Milliseconds(start, Clock::now()) + step();
      page += fill(&pageFrames);
      for (int i = 0; i < kSteadyFrames; ++i) frame += step() / kSteadyFrames;
      mt::SceneObject* list = engine.FindPath("LevelSelection/List");
      if (mt::ScrollView* view = list ? list->Get<mt::ScrollView>() : nullptr) view->ScrollBy(1700);
      scroll += fill(nullptr);
      read += thumbnails.picturesRead();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  std::filesystem::remove_all(folder);
  double visits = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["build_ms"] = build / visits;
  state.counters["page_ms"] = page / visits;
  state.counters["page_frames"] = pageFrames / visits;
  state.counters["frame_ms"] = frame / visits;
  state.counters["scroll_ms"] = scroll / visits;
  state.counters["worst_ms"] = worst;
  state.counters["read"] = double(read) / visits;
}
BENCHMARK(LevelList)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
