// The corpus check behind scripts/art-corpus: opens every SVG file of a folder as a level
// picture (read, built into scene objects) and reports how many load, why the others are
// refused, how many parts no tap can reach, how many swatches a palette of one per part and
// one per colour would have, and the time taken.
//
// A part is reachable when some point of a grid over its bounds (cells of a thousandth of the
// picture's larger side, at most 64 by 64) that lies in its rings is answered by the point
// query with that part: the same query a tap makes, on top of everything drawn after it.
//
//   art_corpus DIR [--list]   (--list: one line per file that was refused or has unreachable
//                              parts)
//   art_corpus --shots OUT FILE...   the gameplay scene of each file played as the only level
//                              of a folder, drawn offscreen at 720x1280: OUT/NAME-start.png, and
//                              OUT/NAME-half.png with every other part painted its own colour
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/scenes/gameplay_scene.h"
#include "frame/pref_keys.h"
#include "game/activity_manager.h"
#include "game/image_part.h"
#include "game/picture_loader.h"
#include "game/shape_holder.h"
#include "platform/engine/engine.h"
#include "platform/engine/placement.h"
#include "platform/physics2d/physics2d.h"
#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/render/render.h"
#include "platform/render/svg_picture.h"
#include "services/analytics/tw_analytics.h"

namespace {

// The reason of an error text: what follows the element's description (or the file's name).
std::string Reason(const std::string& error) {
  size_t last = error.rfind(": ");
  std::string reason = last == std::string::npos ? error : error.substr(last + 2);
  // Numbers and quoted values vary from file to file; the reason's words do not.
  if (size_t quote = reason.find('"'); quote != std::string::npos) reason = reason.substr(0, quote);
  if (size_t at = reason.find(" at character"); at != std::string::npos) reason.resize(at);
  return reason;
}

bool Reachable(mt::Engine& engine, const mt::ImagePart& part, float spacing) {
  const mt::SceneObject& object = part.object();
  const mt::HitPolygon* collider = object.Get<mt::HitPolygon>();
  const mt::Sprite* sprite = object.Get<mt::Sprite>();
  if (!collider || !sprite || !sprite->shape) return false;
  mt::WorldMap map = mt::WorldMapOf(object);
  float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (const mt::Ring& ring : sprite->shape->rings)
    for (mt::Vec2 p : ring) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  int columns = std::clamp(int(std::ceil((maxX - minX) / spacing)), 2, 64);
  int rows = std::clamp(int(std::ceil((maxY - minY) / spacing)), 2, 64);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      mt::Vec2 local{minX + (maxX - minX) * (float(column) + 0.5f) / float(columns),
                     minY + (maxY - minY) * (float(row) + 0.5f) / float(rows)};
      if (!collider->ContainsLocal(local)) continue;
      if (mt::HitTest::Of(engine).FirstAt(map.Apply(local)) == collider) return true;
    }
  return false;
}

// Plays each file as a level of a folder of its own and writes the two screenshots.
int Shots(const std::filesystem::path& out, const std::vector<std::filesystem::path>& files) {
  std::filesystem::create_directories(out);
  for (const auto& file : files) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "art-corpus-shot";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(file, folder / file.filename());
    mt::Engine engine;
    engine.device().screenWidth = 720;
    engine.device().screenHeight = 1280;
    engine.device().dpi = 280;
    mt::SceneObject& analytics = engine.CreateObject("Analytics");
    analytics.Add<mt::TWAnalytics>();
    engine.MarkPersistent(analytics);
    engine.RegisterScene("GamePlay", 2, [&](mt::Engine& e) {
      mt::BuildGamePlaySceneFromList(e, folder / "levels.json");
    });
    engine.prefs().SetInt(mt::pref::kActivity, 0);
    if (!engine.LoadScene("GamePlay")) return 1;
    for (int i = 0; i < 10; ++i) engine.Frame();
    mt::OffscreenBackend backend({.width = 720, .height = 1280});
    std::string error, name = file.stem().string();
    backend.DrawFrame(mt::GatherFrame(engine));
    if (!backend.WritePng((out / (name + "-start.png")).string(), &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    // Every other part painted with its own colour, as a player with the right swatches would.
    mt::ActivityManager* activities = mt::ActivityManager::Instance();
    mt::ShapeHolder* shape = activities->currentActivity->currentShape.get();
    mt::SvgLoad load = mt::LoadSvgPicture(file);
    for (size_t i = 0; i < shape->imageParts.size(); i += 2) {
      mt::ImagePart& part = *shape->imageParts[i];
      part.object().Get<mt::Sprite>()->color = load.picture->parts[i].color;
      part.isFilled = true;
      part.isMatched = true;
    }
    shape->SetAccuracy();
    for (int i = 0; i < 3; ++i) engine.Frame();
    backend.DrawFrame(mt::GatherFrame(engine));
    if (!backend.WritePng((out / (name + "-half.png")).string(), &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::filesystem::remove_all(folder);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--shots") == 0)
    return Shots(argv[2], std::vector<std::filesystem::path>(argv + 3, argv + argc));
  if (argc < 2) {
    std::fprintf(stderr, "usage: art_corpus DIR [--list]\n");
    return 2;
  }
  bool list = argc > 2 && std::strcmp(argv[2], "--list") == 0;
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(argv[1], error), end; !error && it != end;
       it.increment(error))
    if (it->is_regular_file() && it->path().extension() == ".svg") files.push_back(it->path());
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "art_corpus: no SVG files under %s\n", argv[1]);
    return 1;
  }
  std::map<std::string, int> refused;
  size_t loaded = 0, parts = 0, unreachable = 0, filesUnreachable = 0, colours = 0, warnings = 0;
  double seconds = 0, slowest = 0;
  for (const auto& file : files) {
    auto start = std::chrono::steady_clock::now();
    mt::SvgLoad load = mt::LoadSvgPicture(file);
    warnings += load.warnings.size();
    if (!load.picture) {
      ++refused[Reason(load.error)];
      if (list) std::printf("refused %s: %s\n", file.c_str(), load.error.c_str());
      continue;
    }
    mt::Engine engine;
    mt::SceneObject& root = mt::BuildPicture(engine, *load.picture, {.height = 5});
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    seconds += took;
    slowest = std::max(slowest, took);
    ++loaded;
    const mt::ShapeHolder& shape = *root.Get<mt::ShapeHolder>();
    float spacing = 5 * float(mt::kFlatness) *
                    std::max(1.0f, load.picture->viewWidth / load.picture->viewHeight);
    size_t hidden = 0;
    std::vector<mt::Color> distinct;
    for (const mt::Handle<mt::ImagePart>& part : shape.imageParts) {
      if (!Reachable(engine, *part, spacing)) ++hidden;
      mt::Color colour = part->object().Get<mt::Sprite>()->color;
      if (std::find(distinct.begin(), distinct.end(), colour) == distinct.end())
        distinct.push_back(colour);
    }
    parts += shape.imageParts.size();
    colours += distinct.size();
    unreachable += hidden;
    filesUnreachable += hidden > 0;
    if (list && hidden) std::printf("unreachable %s: %zu parts\n", file.c_str(), hidden);
  }
  std::printf("files                     %zu\n", files.size());
  std::printf("loaded                    %zu\n", loaded);
  for (const auto& [reason, count] : refused)
    std::printf("refused: %-40s %d\n", reason.c_str(), count);
  std::printf("parts                     %zu\n", parts);
  std::printf("parts unreachable         %zu (in %zu files)\n", unreachable, filesUnreachable);
  std::printf("swatches, one per part    %zu\n", parts);
  std::printf("swatches, one per colour  %zu\n", colours);
  std::printf("warnings                  %zu\n", warnings);
  std::printf("read and build, mean      %.2f ms (slowest %.1f ms)\n",
              loaded ? 1000 * seconds / double(loaded) : 0.0, 1000 * slowest);
  return 0;
}
