// Drawing one gameplay frame offscreen at 1080x1920 (SDL's software renderer), with a picture of
// 40 and of 1,000 parts: half the parts painted, an outline over every part, the accuracy bar
// and text, and a row of numbered swatches. Reported in frames per second.
//
// DrawGameplayFrame is the steady state: every shape is already rasterised, so a frame is the
// gathering of the model plus tinted texture copies. FirstGameplayFrame draws with a new
// backend each time, so it includes rasterising every part with cairo, as the first frame of a
// level does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>

#include "game/picture_loader.h"
#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace {

// n rounded parts (32-point circles) on a square grid in a 1000x1000 view, each its own
// colour from a small palette, and an outline of every part's edge.
mt::SvgPicture MakePicture(int n) {
  constexpr mt::Color kPalette[] = {{0.96f, 0.64f, 0.38f, 1}, {0.91f, 0.44f, 0.32f, 1},
                                    {0.31f, 0.76f, 0.97f, 1}, {1.0f, 0.84f, 0.31f, 1},
                                    {0.40f, 0.73f, 0.42f, 1}, {0.43f, 0.30f, 0.25f, 1}};
  mt::SvgPicture picture;
  picture.viewWidth = picture.viewHeight = 1000;
  int side = int(std::ceil(std::sqrt(double(n))));
  float cell = 1000.0f / float(side);
  for (int i = 0; i < n; ++i) {
    float cx = (float(i % side) + 0.5f) * cell, cy = (float(i / side) + 0.5f) * cell;
    mt::Ring ring;
    for (int k = 0; k < 32; ++k) {
      double angle = 2 * std::numbers::pi * k / 32;
      ring.push_back(
          {cx + float(0.55 * cell * std::cos(angle)), cy + float(0.55 * cell * std::sin(angle))});
    }
    picture.parts.push_back({"part" + std::to_string(i), kPalette[i % 6], {ring}, 1});
    picture.outline.push_back({"", {0.13f, 0.13f, 0.13f, 1}, {ring}, 1});
  }
  return picture;
}

mt::SceneObject& UiBox(mt::Engine& engine, const char* name, mt::SceneObject* parent,
                       mt::Vec2 anchor, mt::Vec2 offset, mt::Vec2 size) {
  mt::SceneObject& object = engine.CreateObject(name, parent);
  mt::UiRect& rect = object.Add<mt::UiRect>();
  rect.anchor = anchor;
  rect.offset = offset;
  rect.size = size;
  return object;
}

void BuildFrame(mt::Engine& engine, int parts) {
  mt::SceneObject& camera = engine.CreateObject("Camera");
  camera.Add<mt::Placement>().SetPosition({0, 0, -10});
  camera.Add<mt::Camera>().halfHeight = 5;
  mt::SceneObject& picture =
      mt::BuildPicture(engine, MakePicture(parts), {.position = {0, 0.5f, 0}, .height = 5.2f});
  int i = 0;
  for (const mt::SceneObject* part : picture.children())
    if (auto* sprite = part->Get<mt::Sprite>(); sprite && i++ % 2 == 0 && part->name() != "Outline")
      sprite->color = mt::Color::White();

  mt::SceneObject& canvas = UiBox(engine, "Canvas", nullptr, {0.5f, 0.5f}, {}, {1080, 1920});
  UiBox(engine, "Bar", &canvas, {0.5f, 0}, {0, 120}, {800, 40}).Add<mt::Image>().color = {
      0.85f, 0.85f, 0.85f, 1};
  UiBox(engine, "Fill", &canvas, {0.5f, 0}, {-200, 120}, {400, 40}).Add<mt::Image>().color = {
      0.30f, 0.69f, 0.31f, 1};
  mt::Text& percentage =
      UiBox(engine, "Percentage", &canvas, {0.5f, 0}, {0, 200}, {300, 80}).Add<mt::Text>();
  percentage.text = "50%";
  for (int s = 0; s < 7; ++s) {
    mt::SceneObject& swatch = UiBox(engine, "Swatch", &canvas, {0.5f, 1},
                                    {-450.0f + 150.0f * float(s), -250}, {130, 130});
    swatch.Add<mt::Image>().color = {0.31f, 0.76f, 0.97f, 1};
    mt::Text& number =
        UiBox(engine, "Number", &swatch, {0.5f, 0.5f}, {}, {130, 130}).Add<mt::Text>();
    number.text = std::to_string(s + 1);
  }
  engine.Frame();
}

void DrawGameplayFrame(benchmark::State& state) {
  mt::Engine engine;
  BuildFrame(engine, int(state.range(0)));
  mt::OffscreenBackend backend({.width = 1080, .height = 1920});
  backend.DrawFrame(mt::GatherFrame(engine));  // rasterises every shape once
  for (auto _ : state) backend.DrawFrame(mt::GatherFrame(engine));
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["shapes"] = double(backend.cachedShapes());
}
BENCHMARK(DrawGameplayFrame)->Arg(40)->Arg(1000)->Unit(benchmark::kMillisecond);

void FirstGameplayFrame(benchmark::State& state) {
  mt::Engine engine;
  BuildFrame(engine, int(state.range(0)));
  for (auto _ : state) {
    mt::OffscreenBackend backend({.width = 1080, .height = 1920});
    backend.DrawFrame(mt::GatherFrame(engine));
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FirstGameplayFrame)->Arg(40)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
