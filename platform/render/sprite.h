// A sprite: a flat shape drawn in the world, tinted by its colour.
//
// The shape is a set of closed rings in the object's local space (world units, y-up); a point
// inside an odd number of rings is filled, so an inner ring cuts a hole. A shape with a line
// width is drawn as the rings' lines instead (an outline layer). The frame renderer's
// backends rasterise the shape once and draw it tinted by `color`; the game reads and writes the
// colour only. Higher `order` draws later, on top.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/geometry.h"

namespace mt {

class Sprite : public Component {
 public:
  Color color;
  std::shared_ptr<const SpriteShape> shape;  // shared between copies; never changed in place
  int order = 0;
};

}  // namespace mt
