// A drawing: several shapes drawn as one picture (a level's thumbnail), which a UI image may
// show (platform/ui/image.h). The frame model carries it to the backends, which rasterise it
// once for the size it is shown at and keep it while it is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/geometry.h"

namespace mt {

// Shapes in a unit box (-0.5 to 0.5 on both axes, y up), each filled or stroked in its colour,
// in drawing order. Never changed once made: a new look is a new drawing, and `serial` (unique
// in the run) tells the backends which one they are drawing.
struct Drawing {
  struct Layer {
    std::shared_ptr<const SpriteShape> shape;  // a line width is a fraction of the box's height
    Color color;
  };
  std::vector<Layer> layers;
  uint64_t serial = NextSerial();

  static uint64_t NextSerial() {
    static uint64_t next = 0;  // drawings are made on the main thread
    return ++next;
  }
};

}  // namespace mt
