// An image: a coloured rectangle of the user interface (its UiRect gives the place). By default
// it catches the pointer, so clicks do not pass through it to what lies under it.
//
// An image may show a drawing instead: several shapes, each in its own colour, drawn as one
// picture that fills the rectangle (a level's thumbnail). The backends rasterise a drawing once
// for the size it is shown at and keep it while it is shown. Or it may show a bitmap, a picture
// of pixels (decoded from PNG bytes) scaled over the rectangle.
#pragma once

#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/geometry.h"
#include "platform/render/bitmap.h"
#include "platform/render/drawing.h"

namespace mt {

class Image : public Component {
 public:
  Color color;
  bool catchesPointer = true;
  // Drawn as this shape (its unit box, -0.5 to 0.5, filling the rectangle) instead of a
  // rectangle; platform/render/shapes.h has circles and stars. Null: a rectangle.
  std::shared_ptr<const SpriteShape> shape;
  float cornerRadius = 0;  // pixels, for a rectangle
  // Drawn in place of the colour and the shape when set; `color`'s alpha fades it.
  std::shared_ptr<const Drawing> drawing;
  // When set, this picture is drawn instead, scaled to fill the rectangle and multiplied by
  // `color` (white shows it as it is).
  std::shared_ptr<const Bitmap> bitmap;
};

}  // namespace mt
