// The frame renderer: once per frame, in the draw phase, it gathers what the scene shows into a
// frame model and hands it to a backend. Backends (a window, an offscreen image) live behind
// RenderBackend; without one attached nothing is gathered, as in headless runs and tests.
//
// The model holds, in drawing order: the primary camera's view, the world sprites (by order,
// then creation) with their world maps, the user-interface items (images and texts in
// hierarchy order) with their screen rectangles, and the overlay: items drawn above every
// scene by parts of the platform that stand for things outside the game (the ads that the SDK
// stand-ins show), added through FrameOverlays. Its contents are valid during DrawFrame only.
//
// The items of a scroll view's content (the content object's children) that lie wholly outside
// the view are left out with everything they hold, so that a long list costs a frame what its
// visible page costs: an item of a scrolled list keeps what it shows within its own rectangle.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/geometry.h"
#include "platform/engine/placement.h"
#include "platform/render/bitmap.h"
#include "platform/render/sprite.h"

namespace mt {

struct Drawing;

struct FrameModel {
  struct View {
    Vec3 eye;
    float halfHeight = 5;
    float aspect = 1;
  };
  struct SpriteItem {
    const SpriteShape* shape = nullptr;
    WorldMap map;
    Color color;
  };
  struct UiItem {
    float left = 0, top = 0, width = 0, height = 0;  // screen pixels, y down
    Color color;
    std::string text;  // empty for an image
    float fontSize = 0;
    float minFontSize = 0;               // text: shrunk to fit no further, then cut with "…"
    bool bold = false;                   // text
    const SpriteShape* shape = nullptr;  // an image drawn as this shape, filling the rectangle
    const Drawing* drawing = nullptr;    // an image drawn as this drawing, filling the rectangle
    float cornerRadius = 0;              // pixels; an image with rounded corners
    const Bitmap* bitmap = nullptr;      // an image drawn as this picture, filling the rectangle
    bool clipped = false;                // shown only inside the clip rectangle (a scroll view)
    float clipLeft = 0, clipTop = 0, clipWidth = 0, clipHeight = 0;

    // A plain box of one colour (rounded when the radius is above 0), to build items with.
    static UiItem Box(float left, float top, float width, float height, Color color,
                      float cornerRadius = 0) {
      UiItem item;
      item.left = left;
      item.top = top;
      item.width = width;
      item.height = height;
      item.color = color;
      item.cornerRadius = cornerRadius;
      return item;
    }
  };
  // A text at a world point (WorldLabel), centred on it; over the sprites, under the interface.
  struct LabelItem {
    float x = 0, y = 0;  // screen pixels
    std::string text;
    Color color;
    float fontSize = 0;
  };
  int screenWidth = 0;
  int screenHeight = 0;
  std::optional<View> view;  // none without a primary camera
  std::vector<SpriteItem> sprites;
  std::vector<LabelItem> labels;
  std::vector<UiItem> ui;
  std::vector<UiItem> overlay;  // above everything, never clipped by a scroll view
};

// The overlay's sources: each adds its items when a frame is gathered, in the order the
// sources were added. A source is removed by the id Add returned; the service goes with the
// engine.
class FrameOverlays : public EngineService<FrameOverlays> {
 public:
  explicit FrameOverlays(Engine& /*engine*/) {}
  using Source = std::function<void(std::vector<FrameModel::UiItem>& items)>;
  int Add(Source source);
  void Remove(int id);
  void Gather(std::vector<FrameModel::UiItem>& items) const;

 private:
  std::vector<std::pair<int, Source>> sources_;
  int nextId_ = 1;
};

// What other areas of the platform draw, in the frame model's parts they own: each source adds
// its items when a frame is gathered, in the order the sources were added (the user interface
// adds its widgets, platform/ui/ui_frame.h), so that drawing needs none of their headers.
class FrameSources : public EngineService<FrameSources> {
 public:
  explicit FrameSources(Engine& /*engine*/) {}
  using Source = std::function<void(Engine& engine, FrameModel& frame)>;
  EventToken Add(Source source) { return sources_.Add(std::move(source)); }
  void Remove(EventToken id) { sources_.Remove(id); }
  void Gather(Engine& engine, FrameModel& frame) const { sources_.Raise(engine, frame); }

 private:
  Event<Engine&, FrameModel&> sources_;
};

// The engine's drawing backend (EngineSettings::backends.render): from the engine's creation to
// its shutdown it is handed the frame model of every frame, in the draw phase.
class RenderBackend : public Backend {
 public:
  virtual void DrawFrame(const FrameModel& frame) = 0;

  void Attach(Engine& engine) override;
  void Detach(Engine& engine) override;

 private:
  int hook_ = 0;
};

// Gathers the frame model of the engine's current scene.
FrameModel GatherFrame(Engine& engine);

}  // namespace mt
