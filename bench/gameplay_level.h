// The shipped gameplay scene over a level of a picture written for the benchmark, so that the
// benchmarks measure the screen a player gets: its top bar, accuracy line, palette bar and
// swatches, hint, panels and the picture fitted where the scene fits it.
//
// The picture is a grid of n round parts drawn with cubic curves, each overlapping its
// neighbours, in six colours, and an outline of every part's edge.
#pragma once

#include <unistd.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/scenes/gameplay_scene.h"
#include "frame/pref_keys.h"
#include "frame/scenes.h"
#include "game/colors_maker.h"
#include "platform/engine/engine.h"

namespace mt::bench {

// A closed circle of four cubic curves, as SVG path data.
inline std::string CirclePath(double cx, double cy, double r) {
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

// A folder with the picture of n parts and a level list of that one level; removed with it.
class LevelFolder {
 public:
  explicit LevelFolder(int parts)
      : folder_(
            std::filesystem::temp_directory_path() /
            ("mirotale-bench-level-" + std::to_string(parts) + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder_);
    const char* palette[] = {"#f5a361", "#e87052", "#4fc3f7", "#ffd64f", "#66bb6a", "#6d4c41"};
    int side = int(std::ceil(std::sqrt(double(parts))));
    double cell = 1000.0 / side;
    std::string fills, outline;
    for (int i = 0; i < parts; ++i) {
      std::string d = CirclePath((i % side + 0.5) * cell, (i / side + 0.5) * cell, 0.55 * cell);
      fills += "  <path id=\"part" + std::to_string(i) + "\" fill=\"" + palette[i % 6] + "\" d=\"" +
               d + "\"/>\n";
      outline += "    <path d=\"" + d + "\"/>\n";
    }
    std::ofstream(folder_ / "picture.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1000 1000\">\n"
        << fills << "  <g id=\"outline\" fill=\"none\" stroke=\"#222222\" stroke-width=\"4\">\n"
        << outline << "  </g>\n</svg>\n";
    std::ofstream(folder_ / "levels.json") << R"([{"file": "picture.svg", "Cash": 100}])";
  }
  ~LevelFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  LevelFolder(const LevelFolder&) = delete;
  LevelFolder& operator=(const LevelFolder&) = delete;

  std::filesystem::path list() const { return folder_ / "levels.json"; }

 private:
  std::filesystem::path folder_;
};

// Builds the gameplay scene over the level list, as the scene table does, on the engine's
// device (by default a phone of 1080x1920 pixels), and runs frames until the level is shown and
// its palette made (false if it never is). The scene's entrance may still be easing it in.
// With `buildSeconds`, the time the scene's builder took is written there.
inline bool StartLevel(Engine& engine, const std::filesystem::path& list,
                       double* buildSeconds = nullptr) {
  engine.RegisterScene(
      scene::kGamePlay.name, scene::kGamePlay.buildNumber, [list, buildSeconds](Engine& e) {
        auto start = std::chrono::steady_clock::now();
        BuildGamePlaySceneFromList(e, list);
        if (buildSeconds)
          *buildSeconds =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      });
  engine.prefs().SetInt(pref::kActivity, 0);
  if (!engine.LoadScene(scene::kGamePlay.name)) return false;
  for (int frame = 0; frame < 10; ++frame) {
    engine.Frame();
    if (ColorsMaker* palette = ColorsMaker::Instance(); palette && !palette->colors.empty())
      return true;
  }
  return false;
}

// Runs frames until the scene's entrance (Loading/Fade) has cleared, as it has a fifth of a
// second after a level starts, so that a steady frame is measured without it.
inline void SettleLevel(Engine& engine) {
  for (int frame = 0; frame < 120; ++frame) {
    const SceneObject* fade = engine.FindPath("Loading/Fade");
    if (!fade || !fade->activeSelf()) return;
    engine.Frame();
  }
}

}  // namespace mt::bench
