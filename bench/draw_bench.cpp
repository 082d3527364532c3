// Drawing one frame of the shipped gameplay scene offscreen at 1080x1920 (SDL's software
// renderer), with a picture of 40 and of 1,000 parts (bench/gameplay_level.h): half the parts
// painted, the other half white with their numbers, the outline over every part, the top bar,
// the accuracy line, the hint and the palette bar's row of numbered round swatches. Reported in
// frames per second, with the textures a steady frame creates (none when every shape's
// colours stay rasterised).
//
// DrawGameplayFrame is the steady state: every shape is already rasterised and the unchanged
// world (parts, outline, numbers) is kept drawn, so a frame is the gathering of the model, one
// copy of the kept world and the interface's copies over it. FirstGameplayFrame draws with a new
// backend each time, so it includes rasterising every part with cairo, as the first frame of a
// level does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/gameplay_level.h"
#include "game/activity_manager.h"
#include "game/image_part.h"
#include "game/part_numbers.h"
#include "game/shape_holder.h"
#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/render/render.h"
#include "platform/render/sprite.h"
#include "platform/ui/image.h"

namespace {

// The level of `parts` parts shown, and every other part painted in its own colour (the colour
// of its swatch), as a player half way through it leaves it.
bool HalfPaintedLevel(mt::Engine& engine, const mt::bench::LevelFolder& level) {
  if (!mt::bench::StartLevel(engine, level.list())) return false;
  mt::ColorsMaker& palette = *mt::ColorsMaker::Instance();
  mt::ShapeHolder& shape = *mt::ActivityManager::Instance()->currentActivity->currentShape;
  for (size_t i = 1; i < shape.imageParts.size(); i += 2) {
    mt::ImagePart& part = *shape.imageParts[i];
    part.isFilled = part.isMatched = true;
    part.object().Get<mt::Sprite>()->color = palette.colors[i]->object().Get<mt::Image>()->color;
  }
  mt::bench::SettleLevel(engine);  // the painted parts' numbers go, the entrance clears
  return true;
}

// The frames per second and the textures created per frame since `created` was counted.
void CountFrames(benchmark::State& state, const mt::OffscreenBackend& backend, uint64_t created) {
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["textures_per_frame"] = double(backend.texturesCreated() - created) /
                                         double(std::max<int64_t>(1, state.iterations()));
}

void DrawGameplayFrame(benchmark::State& state) {
  mt::bench::LevelFolder level(int(state.range(0)));
  mt::Engine engine;
  if (!HalfPaintedLevel(engine, level)) {
    state.SkipWithError("the level was not shown");
    return;
  }
  mt::OffscreenBackend backend({.width = 1080, .height = 1920});
  backend.DrawFrame(mt::GatherFrame(engine));  // rasterises every shape once
  backend.DrawFrame(mt::GatherFrame(engine));  // keeps the unchanged world in its layer
  uint64_t created = backend.texturesCreated();
  for (auto _ : state) backend.DrawFrame(mt::GatherFrame(engine));
  state.counters["shapes"] = double(backend.cachedShapes());
  // Textures created a steady frame: none when the cache holds every colour a shape is drawn in
  // (the swatch circle in each colour of the palette).
  CountFrames(state, backend, created);
}
BENCHMARK(DrawGameplayFrame)->Arg(40)->Arg(1000)->Unit(benchmark::kMillisecond);

// A frame whose world changes: one part switches between two colours every frame (both kept
// rasterised), so the kept world is never reused and each frame draws every part again, as the
// frames of a part's paint animation do.
void ChangingGameplayFrame(benchmark::State& state) {
  mt::bench::LevelFolder level(int(state.range(0)));
  mt::Engine engine;
  if (!HalfPaintedLevel(engine, level)) {
    state.SkipWithError("the level was not shown");
    return;
  }
  mt::ShapeHolder& shape = *mt::ActivityManager::Instance()->currentActivity->currentShape;
  mt::Sprite& part = *shape.imageParts[0]->object().Get<mt::Sprite>();
  const mt::Color colours[2] = {part.color, {0.2f, 0.6f, 0.9f, 1}};
  mt::OffscreenBackend backend({.width = 1080, .height = 1920});
  for (const mt::Color& colour : colours) {  // rasterises every shape and both colours
    part.color = colour;
    backend.DrawFrame(mt::GatherFrame(engine));
  }
  uint64_t created = backend.texturesCreated();
  int64_t frame = 0;
  for (auto _ : state) {
    part.color = colours[frame++ % 2];
    backend.DrawFrame(mt::GatherFrame(engine));
  }
  CountFrames(state, backend, created);
}
BENCHMARK(ChangingGameplayFrame)->Arg(1000)->Unit(benchmark::kMillisecond);

void FirstGameplayFrame(benchmark::State& state) {
  mt::bench::LevelFolder level(int(state.range(0)));
  mt::Engine engine;
  if (!HalfPaintedLevel(engine, level)) {
    state.SkipWithError("the level was not shown");
    return;
  }
  for (auto _ : state) {
    mt::OffscreenBackend backend({.width = 1080, .height = 1920});
    backend.DrawFrame(mt::GatherFrame(engine));
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FirstGameplayFrame)->Arg(40)->Arg(1000)->Unit(benchmark::kMillisecond);

// Numbering every part of the shown level's picture again (the roomiest point clear of the parts
// drawn over it and of the outline), as the palette does once when a level starts.
void NumberPicture(benchmark::State& state) {
  mt::bench::LevelFolder level(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    {
      mt::Engine engine;
      if (!mt::bench::StartLevel(engine, level.list())) {
        state.SkipWithError("the level was not shown");
        break;
      }
      mt::ShapeHolder& shape = *mt::ActivityManager::Instance()->currentActivity->currentShape;
      const mt::Sprite* outline = nullptr;
      for (const mt::SceneObject* child : shape.object().children())
        if (child->name() == "Outline") outline = child->Get<mt::Sprite>();
      state.ResumeTiming();
      mt::NumberParts(engine, shape.imageParts, 52, outline);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(NumberPicture)->Arg(40)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
