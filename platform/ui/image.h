// An image: a coloured rectangle of the user interface (its UiRect gives the place). By default
// it catches the pointer, so clicks do not pass through it to what lies under it.
#pragma once

#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/geometry.h"

namespace mt {

class Image : public Component {
 public:
  Color color;
  bool catchesPointer = true;
  // Drawn as this shape (its unit box, -0.5 to 0.5, filling the rectangle) instead of a
  // rectangle; platform/render/shapes.h has circles and stars. Null: a rectangle.
  std::shared_ptr<const SpriteShape> shape;
  float cornerRadius = 0;  // pixels, for a rectangle
};

}  // namespace mt
