/*
 * Registers an overlay source that turns the device's safe area into boxes whenever a frame is
 * gathered: the strips around the area first, then the notch and home indicator over them. The
 * source reads the device anew on each call, so a changed screen or inset shows in the next frame.
 */
#include "platform/render/covered_edges.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/render/frame_renderer.h"

namespace mt {

void ShowCoveredEdges(Engine& engine, CoveredEdgesLook look) {
  FrameOverlays::Of(engine).Add([&engine, look](std::vector<FrameModel::UiItem>& items) {
    const Device& device = engine.device();
    SafeArea safe = SafeAreaOf(device);
    float width = float(device.screenWidth), height = float(device.screenHeight);
    float left = float(safe.left), top = float(safe.top);
    float right = left + float(safe.width), bottom = top + float(safe.height);
    const Color bar{0.07f, 0.07f, 0.08f, 1};
    auto add = [&items](float x, float y, float w, float h, Color color, float radius = 0) {
      // Drops the strips of uncovered edges, which have no extent.
      if (w <= 0 || h <= 0) return;
      items.push_back(FrameModel::UiItem::Box(x, y, w, h, color, radius));
    };
    add(0, 0, width, top, bar);
    add(0, bottom, width, height - bottom, bar);
    add(0, top, left, bottom - top, bar);
    add(right, top, width - right, bottom - top, bar);
    if (look.notch && top > 0) {
      // The notch: black, a little narrower than half the screen, hanging from the top edge.
      float notchWidth = std::min(width * 0.45f, width - 2 * top);
      // With top at 100 the box runs from y -100 to 85, so its upper rounded corners stay off the
      // screen and only the lower ones show.
      add((width - notchWidth) / 2, -top, notchWidth, top * 1.85f, {0, 0, 0, 1}, top * 0.6f);
    }
    if (look.homeBar && height - bottom > 0) {
      // The home indicator: a pale bar in the middle of the bottom strip.
      float strip = height - bottom;
      float barHeight = std::max(strip * 0.12f, 2.0f);
      add(width * 0.35f, bottom + (strip - barHeight) / 2, width * 0.3f, barHeight,
          {0.85f, 0.85f, 0.88f, 1}, barHeight / 2);
    }
  });
}

}  // namespace mt
