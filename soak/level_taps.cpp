/*
 * Opens each level in a short-lived engine, pairs every part of its shape with the palette colour
 * of the same index, and searches for a point where a tap would hit that part. The search goes
 * from the part's own coordinates to the world, through the hit test, and on to screen pixels. A
 * part that yields no usable pair clears the level's `complete` flag, and the work goes on with
 * the next part.
 */
#include "soak/level_taps.h"

#include <cmath>

#include "app/first_scene.h"
#include "config/deployment.h"
#include "frame/pref_keys.h"
#include "frame/scenes.h"
#include "game/activity_manager.h"
#include "game/colors_maker.h"
#include "game/level_list.h"
#include "game/shape_holder.h"
#include "platform/engine/engine.h"
#include "platform/physics2d/physics2d.h"
#include "platform/render/render.h"
#include "platform/ui/ui_rect.h"

namespace mt::soak {
namespace {

bool OnScreen(ScreenPoint point, Engine& engine) {
  return point.x >= 0 && point.y >= 0 && point.x < float(engine.device().screenWidth) &&
         point.y < float(engine.device().screenHeight);
}

Tap Rounded(ScreenPoint point) {
  return {int(std::lround(point.x)), int(std::lround(point.y))};
}

}  // namespace

std::vector<LevelTaps> WorkOutLevelTaps() {
  std::vector<LevelTaps> levels;
  size_t count = LoadLevelList(config::LevelsFolder() / "levels.json").size();
  for (size_t level = 0; level < count; ++level) {
    // This engine ends with each pass of the loop, so only plain pixel pairs are carried out of
    // it.
    Engine engine;
    RegisterScenes(engine);
    // The level number has to be in the preferences before the scene that plays it is loaded.
    engine.prefs().SetInt(pref::kActivity, int32_t(level));
    engine.LoadScene(scene::kGamePlay.name);
    for (int frame = 0; frame < 3; ++frame) engine.Frame();
    LevelTaps taps;
    taps.level = int(level);
    ActivityManager* activities = ActivityManager::Instance();
    ShapeHolder* shape = activities && activities->currentActivity
                             ? activities->currentActivity->currentShape.get()
                             : nullptr;
    ColorsMaker* palette = ColorsMaker::Instance();
    if (!shape || !palette) {
      taps.complete = false;
      // A level that did not open still gets an entry, so that an index in the result stays equal
      // to the level number.
      levels.push_back(std::move(taps));
      continue;
    }
    for (size_t i = 0; i < shape->imageParts.size(); ++i) {
      if (i >= palette->colors.size() || !palette->colors[i] || !shape->imageParts[i]) {
        taps.complete = false;
        continue;
      }
      ScreenPoint swatch = palette->colors[i]->object().Get<UiRect>()->ScreenBounds().Centre();
      SceneObject& part = shape->imageParts[i]->object();
      WorldMap map = part.Get<Placement>()->ToWorld();
      std::optional<ScreenPoint> found;
      // Points between the part's centre and its corners, nearest the middle first.
      for (float t : {0.5f, 0.3f, 0.7f, 0.15f, 0.85f}) {
        for (const Ring& ring : part.Get<Sprite>()->shape->rings) {
          for (Vec2 corner : ring) {
            Vec2 world = map.Apply({corner.x * t, corner.y * t});
            // A point covered by another part, or outside this part's polygon, is passed over,
            // since a tap there would not reach this part.
            if (HitTest::Of(engine).FirstAt(world) != part.Get<HitPolygon>()) continue;
            ScreenPoint at = Camera::Primary(engine)->WorldToScreen({world.x, world.y, 0});
            if (OnScreen(at, engine)) {
              found = at;
              break;
            }
          }
          if (found) break;
        }
        if (found) break;
      }
      if (!found || !OnScreen(swatch, engine)) {
        taps.complete = false;
        continue;
      }
      taps.parts.push_back({Rounded(swatch), Rounded(*found)});
    }
    levels.push_back(std::move(taps));
  }
  return levels;
}

}  // namespace mt::soak
