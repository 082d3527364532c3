// The start of a level, from its SVG file to its first frame, for pictures of 40 and of 1,000
// parts: LevelStart times the whole and reports its four steps apart, in milliseconds per start:
//
//   load_ms   reading the SVG file (LoadSvgPicture)
//   build_ms  the picture's objects (BuildPicture) and the palette's swatches, and the frame
//             that enables them
//   number_ms numbering every part and swatch (NumberParts, NumberSwatch), as the palette does
//   frame_ms  the first frame drawn offscreen at 1080x1920 by a backend that has drawn nothing
//             of the level yet, so that every part, the outline and every number is rasterised,
//             as in a level's first frame
//
// The picture is a grid of round parts drawn with cubic curves, each overlapping its
// neighbours, and an outline of every part's edge; every part is white with its number, as when
// a level starts.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "frame/ui/style.h"
#include "game/image_part.h"
#include "game/part_numbers.h"
#include "game/picture_loader.h"
#include "game/picture_view.h"
#include "game/shape_holder.h"
#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/render/render.h"
#include "platform/render/shapes.h"
#include "platform/render/svg_picture.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui.h"

namespace {

using Clock = std::chrono::steady_clock;

// A closed circle of four cubic curves, as SVG path data.
std::string CirclePath(double cx, double cy, double r) {
  constexpr double k = 0.5523;  // the control distance of a quarter circle, per radius
  char data[512];
  std::snprintf(data, sizeof data,
                "M%.2f %.2f C%.2f %.2f %.2f %.2f %.2f %.2f C%.2f %.2f %.2f %.2f %.2f %.2f "
                "C%.2f %.2f %.2f %.2f %.2f %.2f C%.2f %.2f %.2f %.2f %.2f %.2f Z",
                cx + r, cy, cx + r, cy + k * r, cx + k * r, cy + r, cx, cy + r, cx - k * r, cy + r,
                cx - r, cy + k * r, cx - r, cy, cx - r, cy - k * r, cx - k * r, cy - r, cx, cy - r,
                cx + k * r, cy - r, cx + r, cy - k * r, cx + r, cy);
  return data;
}

// Writes a picture of n round parts on a square grid in a 1000x1000 view, and returns its path.
std::filesystem::path WritePicture(int n) {
  const char* palette[] = {"#f5a361", "#e87052", "#4fc3f7", "#ffd64f", "#66bb6a", "#6d4c41"};
  int side = int(std::ceil(std::sqrt(double(n))));
  double cell = 1000.0 / side;
  std::string parts, outline;
  for (int i = 0; i < n; ++i) {
    std::string d = CirclePath((i % side + 0.5) * cell, (i / side + 0.5) * cell, 0.55 * cell);
    parts += "  <path id=\"part" + std::to_string(i) + "\" fill=\"" + palette[i % 6] + "\" d=\"" +
             d + "\"/>\n";
    outline += "    <path d=\"" + d + "\"/>\n";
  }
  std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("mirotale-level-" + std::to_string(n) + "-" + std::to_string(getpid()) + ".svg");
  std::ofstream out(file);
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1000 1000\">\n"
      << parts << "  <g id=\"outline\" fill=\"none\" stroke=\"#222222\" stroke-width=\"4\">\n"
      << outline << "  </g>\n</svg>\n";
  return file;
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

// The gameplay screen's bar and percentage, and a scrolling row of one round swatch per part.
std::vector<mt::SceneObject*> BuildPalette(mt::Engine& engine, const mt::ShapeHolder& shape) {
  mt::SceneObject& canvas = UiBox(engine, "Canvas", nullptr, {0.5f, 0.5f}, {}, {1080, 1920});
  mt::SceneObject& bar = UiBox(engine, "Bar", &canvas, {0.5f, 0}, {-100, 120}, {630, 32});
  mt::Image& track = bar.Add<mt::Image>();
  track.color = {0.88f, 0.87f, 0.91f, 1};
  track.cornerRadius = 16;
  bar.Add<mt::Slider>();
  mt::Text& percentage =
      UiBox(engine, "Percentage", &canvas, {0.5f, 0}, {330, 105}, {190, 126}).Add<mt::Text>();
  percentage.text = "0%";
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
  std::vector<mt::SceneObject*> swatches;
  for (const mt::Handle<mt::ImagePart>& part : shape.imageParts) {
    mt::SceneObject& swatch = UiBox(engine, "Swatch", &row, {0.5f, 0.5f}, {}, {126, 126});
    mt::Image& image = swatch.Add<mt::Image>();
    image.color = part->object().Get<mt::Sprite>()->color;
    image.shape = mt::CircleShape();
    UiBox(engine, "Number", &swatch, {0.5f, 0.5f}, {}, {126, 126}).Add<mt::Text>().bold = true;
    swatches.push_back(&swatch);
  }
  return swatches;
}

double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void LevelStart(benchmark::State& state) {
  std::filesystem::path file = WritePicture(int(state.range(0)));
  double load = 0, build = 0, number = 0, frame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      mt::Engine engine;
      mt::SceneObject& camera = engine.CreateObject("Camera");
      camera.Add<mt::Placement>().SetPosition({0, 0, -10});
      camera.Add<mt::Camera>().halfHeight = 5;
      state.ResumeTiming();

      auto start = Clock::now();
      mt::SvgLoad loaded = mt::LoadSvgPicture(file);
      if (!loaded.picture) {
        state.SkipWithError(loaded.error.c_str());
        break;
      }
      auto loadedAt = Clock::now();

      mt::SceneObject& picture =
          mt::BuildPicture(engine, *loaded.picture, {.position = {0, 0.5f, 0}, .height = 5.2f});
      mt::ShapeHolder& shape = *picture.Get<mt::ShapeHolder>();
      std::vector<mt::SceneObject*> swatches = BuildPalette(engine, shape);
      engine.Frame();
      auto builtAt = Clock::now();

      const mt::Sprite* outline = nullptr;
      for (const mt::SceneObject* child : picture.children())
        if (child->name() == "Outline") outline = child->Get<mt::Sprite>();
      for (size_t i = 0; i < swatches.size(); ++i) {
        shape.imageParts[i]->object().Get<mt::Sprite>()->color = mt::Color::White();
        mt::NumberSwatch(*swatches[i], int(i) + 1);
      }
      mt::NumberParts(engine, shape.imageParts,
                      mt::style::Dp(engine.device(), mt::style::kTextNumber), outline,
                      mt::PictureView::kMostZoom);
      engine.Frame();  // the palette is laid out, the numbers take their size
      auto numberedAt = Clock::now();

      state.PauseTiming();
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

      load += Milliseconds(start, loadedAt);
      build += Milliseconds(loadedAt, builtAt);
      number += Milliseconds(builtAt, numberedAt);
      frame += Milliseconds(drawStart, drawnAt);
      state.PauseTiming();
    }  // the engine and the backend go, untimed
    state.ResumeTiming();
  }
  std::filesystem::remove(file);
  double starts = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["load_ms"] = load / starts;
  state.counters["build_ms"] = build / starts;
  state.counters["number_ms"] = number / starts;
  state.counters["frame_ms"] = frame / starts;
}
BENCHMARK(LevelStart)->Arg(40)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
