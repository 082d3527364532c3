// Drawing one gameplay frame offscreen at 1080x1920 (SDL's software renderer), with a picture of
// 40 and of 1,000 parts: half the parts painted, the other half white with their numbers, an
// outline over every part, the accuracy bar and text, and a scrolling row of numbered round
// swatches. Reported in frames per second.
//
// DrawGameplayFrame is the steady state: every shape is already rasterised, so a frame is the
// gathering of the model plus tinted texture copies. FirstGameplayFrame draws with a new
// backend each time, so it includes rasterising every part with cairo, as the first frame of a
// level does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>

#include "game/image_part.h"
#include "game/part_numbers.h"
#include "game/picture_loader.h"
#include "game/shape_holder.h"
#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/render/render.h"
#include "platform/render/shapes.h"
#include "platform/ui/scroll_view.h"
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
  engine.Frame();
  mt::ShapeHolder& shape = *picture.Get<mt::ShapeHolder>();
  for (size_t i = 0; i < shape.imageParts.size(); ++i) {
    mt::ImagePart& part = *shape.imageParts[i];
    if (i % 2 == 1) continue;  // painted: keeps its colour, shows no number
    part.object().Get<mt::Sprite>()->color = mt::Color::White();
    std::vector<const mt::ImagePart*> over;
    for (size_t j = i + 1; j < shape.imageParts.size(); ++j)
      over.push_back(shape.imageParts[j].get());
    mt::NumberPart(engine, part, int(i) + 1, 52, over);
  }

  mt::SceneObject& canvas = UiBox(engine, "Canvas", nullptr, {0.5f, 0.5f}, {}, {1080, 1920});
  mt::SceneObject& bar = UiBox(engine, "Bar", &canvas, {0.5f, 0}, {-100, 120}, {630, 32});
  mt::Image& track = bar.Add<mt::Image>();
  track.color = {0.88f, 0.87f, 0.91f, 1};
  track.cornerRadius = 16;
  bar.Add<mt::Slider>().SetValue(0.5f);
  mt::Text& percentage =
      UiBox(engine, "Percentage", &canvas, {0.5f, 0}, {330, 105}, {190, 126}).Add<mt::Text>();
  percentage.text = "50%";
  percentage.bold = true;
  mt::SceneObject& paletteBar =
      UiBox(engine, "PaletteBar", &canvas, {0.5f, 1}, {0, -110}, {1080, 300});
  paletteBar.Add<mt::Image>().cornerRadius = 42;
  mt::SceneObject& view = UiBox(engine, "PaletteView", &canvas, {0.5f, 1}, {0, -126}, {1080, 252});
  mt::SceneObject& row = UiBox(engine, "Palette", &view, {0.5f, 0.5f}, {}, {1080, 252});
  mt::GridLayout& grid = row.Add<mt::GridLayout>();
  grid.cellSize = {126, 126};
  grid.spacing = {29, 0};
  grid.columns = 100000;
  view.Add<mt::ScrollView>().content = row.handle();
  for (int s = 0; s < parts; ++s) {
    mt::SceneObject& swatch = UiBox(engine, "Swatch", &row, {0.5f, 0.5f}, {}, {126, 126});
    mt::Image& image = swatch.Add<mt::Image>();
    image.color = {0.31f, 0.76f, 0.97f, 1};
    image.shape = mt::CircleShape();
    mt::Text& number =
        UiBox(engine, "Number", &swatch, {0.5f, 0.5f}, {}, {126, 126}).Add<mt::Text>();
    number.text = std::to_string(s + 1);
    number.bold = true;
  }
  engine.Frame();
  engine.Frame();  // the palette is laid out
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

// Numbering every part of a picture (the roomiest point clear of the parts drawn over it and of
// the outline), as the palette does once when a level starts.
void NumberPicture(benchmark::State& state) {
  int parts = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    mt::Engine engine;
    mt::SceneObject& camera = engine.CreateObject("Camera");
    camera.Add<mt::Placement>().SetPosition({0, 0, -10});
    camera.Add<mt::Camera>().halfHeight = 5;
    mt::SceneObject& picture = mt::BuildPicture(engine, MakePicture(parts), {.height = 5.2f});
    engine.Frame();
    mt::ShapeHolder& shape = *picture.Get<mt::ShapeHolder>();
    const mt::Sprite* outline = nullptr;
    for (const mt::SceneObject* child : picture.children())
      if (child->name() == "Outline") outline = child->Get<mt::Sprite>();
    state.ResumeTiming();
    mt::NumberParts(engine, shape.imageParts, 52, outline);
  }
}
BENCHMARK(NumberPicture)->Arg(40)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
