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
#include "platform/engine/placement.h"
#include "platform/render/camera.h"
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

// The level of `parts` parts, half painted (HalfPaintedLevel), in an engine of its own.
struct HalfPainted {
  explicit HalfPainted(int parts) : level(parts), shown(HalfPaintedLevel(engine, level)) {}
  mt::bench::LevelFolder level;
  mt::Engine engine;
  bool shown;
};

// The frames per second and the textures created per frame since `created` was counted.
void CountFrames(benchmark::State& state, const mt::OffscreenBackend& backend, uint64_t created) {
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["textures_per_frame"] = double(backend.texturesCreated() - created) /
                                         double(std::max<int64_t>(1, state.iterations()));
}

void DrawGameplayFrame(benchmark::State& state) {
  HalfPainted game(int(state.range(0)));
  if (!game.shown) {
    state.SkipWithError("the level was not shown");
    return;
  }
  mt::Engine& engine = game.engine;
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

// Frames whose world changes: `change(frame)` alters it before each frame is drawn, between two
// states whose shapes and colours are all rasterised before timing starts. The first state is
// shown for two frames first, a steady world kept in its layer, as before a player's tap.
template <typename Change>
void ChangingFrames(benchmark::State& state, mt::Engine& engine, Change change) {
  mt::OffscreenBackend backend({.width = 1080, .height = 1920});
  change(0);
  backend.DrawFrame(mt::GatherFrame(engine));
  backend.DrawFrame(mt::GatherFrame(engine));
  change(1);
  backend.DrawFrame(mt::GatherFrame(engine));
  uint64_t created = backend.texturesCreated();
  int64_t frame = 2;
  for (auto _ : state) {
    change(frame++);
    backend.DrawFrame(mt::GatherFrame(engine));
  }
  CountFrames(state, backend, created);
}

// One part switches between two colours every frame, as in the frames of a part being painted:
// the kept world is drawn again only where that part lies.
void PaintingGameplayFrame(benchmark::State& state) {
  HalfPainted game(int(state.range(0)));
  if (!game.shown) {
    state.SkipWithError("the level was not shown");
    return;
  }
  mt::Engine& engine = game.engine;
  mt::ShapeHolder& shape = *mt::ActivityManager::Instance()->currentActivity->currentShape;
  mt::Sprite& part = *shape.imageParts[0]->object().Get<mt::Sprite>();
  const mt::Color colours[2] = {part.color, {0.2f, 0.6f, 0.9f, 1}};
  ChangingFrames(state, engine, [&](int64_t frame) { part.color = colours[frame % 2]; });
}
BENCHMARK(PaintingGameplayFrame)->Arg(1000)->Unit(benchmark::kMillisecond);

// The camera moves every frame (a pan): the whole world is drawn again each frame.
void PanningGameplayFrame(benchmark::State& state) {
  HalfPainted game(int(state.range(0)));
  if (!game.shown) {
    state.SkipWithError("the level was not shown");
    return;
  }
  mt::Engine& engine = game.engine;
  mt::Placement& camera = *mt::Camera::Primary(engine)->object().Get<mt::Placement>();
  const mt::Vec3 at = camera.position();
  ChangingFrames(state, engine, [&](int64_t frame) {
    camera.SetPosition({at.x + 0.01f * float(frame % 2), at.y, at.z});
  });
}
BENCHMARK(PanningGameplayFrame)->Arg(1000)->Unit(benchmark::kMillisecond);

void FirstGameplayFrame(benchmark::State& state) {
  HalfPainted game(int(state.range(0)));
  if (!game.shown) {
    state.SkipWithError("the level was not shown");
    return;
  }
  mt::Engine& engine = game.engine;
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
