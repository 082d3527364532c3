// Loading and numbering a picture of 1,000 and of 10,000 parts, as a level does when it starts.
//
// The picture is SVG text in the form drawing programs write: one element a line, each part a
// leaf of curves and an arc in a named or hex colour, on a grid in a 1000x1000 view, without an
// outline layer. LoadPicture reads the text and builds the scene objects (sprites, colliders);
// NumberPicture puts each part's number at its roomiest point, clear of the parts over it.
// GamePlayScene builds the gameplay scene over a level list of 100 and of 10,000 levels (all
// of one small picture) and runs its first frame, which shows the stored level.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "app/scenes/gameplay_scene.h"
#include "game/part_numbers.h"
#include "game/picture_loader.h"
#include "game/shape_holder.h"
#include "platform/render/render.h"
#include "platform/render/svg_picture.h"

namespace {

std::string MakeSvg(int n) {
  constexpr const char* kFills[] = {"#f4a261", "orange", "#4fc3f7", "gold", "#66bb6a", "brown"};
  int side = int(std::ceil(std::sqrt(double(n))));
  double cell = 1000.0 / side;
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1000 1000\">\n"
      "  <title>Leaves</title>\n  <g id=\"leaves\">\n";
  for (int i = 0; i < n; ++i) {
    double x = (i % side) * cell, y = (i / side) * cell, w = cell * 0.9;
    text += fmt::format(
        "    <path id=\"leaf{}\" d=\"M{:.2f} {:.2f} c{:.2f} {:.2f} {:.2f} {:.2f} {:.2f} 0 "
        "a{:.2f} {:.2f} 0 0 1 {:.2f} 0 z\" fill=\"{}\"/>\n",
        i, x + cell * 0.05, y + cell * 0.6, w * 0.2, -w * 0.7, w * 0.8, -w * 0.7, w, w / 2, w / 3,
        -w, kFills[i % 6]);
  }
  text += "  </g>\n</svg>\n";
  return text;
}

void AddCamera(mt::Engine& engine) {
  mt::SceneObject& camera = engine.CreateObject("Camera");
  camera.Add<mt::Placement>().SetPosition({0, 0, -10});
  camera.Add<mt::Camera>().halfHeight = 5;
}

void LoadPicture(benchmark::State& state) {
  std::string text = MakeSvg(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    {
      mt::Engine engine;
      state.ResumeTiming();
      mt::SvgLoad loaded = mt::ParseSvgPicture(text, "leaves.svg");
      if (!loaded.picture) {
        state.SkipWithError(loaded.error.c_str());
        break;
      }
      mt::BuildPicture(engine, *loaded.picture, {.height = 5.2f});
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["bytes"] = double(text.size());
}
BENCHMARK(LoadPicture)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void NumberPicture(benchmark::State& state) {
  std::string text = MakeSvg(int(state.range(0)));
  mt::SvgLoad loaded = mt::ParseSvgPicture(text, "leaves.svg");
  if (!loaded.picture) {
    state.SkipWithError(loaded.error.c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    {
      mt::Engine engine;
      AddCamera(engine);
      mt::SceneObject& picture = mt::BuildPicture(engine, *loaded.picture, {.height = 5.2f});
      engine.Frame();
      mt::ShapeHolder& shape = *picture.Get<mt::ShapeHolder>();
      state.ResumeTiming();
      mt::NumberParts(engine, shape.imageParts, 52);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(NumberPicture)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void GamePlayScene(benchmark::State& state) {
  int levels = int(state.range(0));
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / fmt::format("mirotale-bench-levels-{}", levels);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "leaves.svg") << MakeSvg(40);
  {
    std::ofstream list(folder / "levels.json");
    list << "[";
    for (int i = 0; i < levels; ++i) list << (i ? ",\n" : "") << R"({"file": "leaves.svg"})";
    list << "]";
  }
  for (auto _ : state) {
    mt::Engine engine;
    mt::BuildGamePlaySceneFromList(engine, folder / "levels.json");
    engine.Frame();
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(GamePlayScene)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
