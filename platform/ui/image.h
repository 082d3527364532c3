// An image: a coloured rectangle of the user interface (its UiRect gives the place). By default
// it catches the pointer, so clicks do not pass through it to what lies under it.
#pragma once

#include "platform/engine/component.h"
#include "platform/render/geometry.h"

namespace mt {

class Image : public Component {
 public:
  Color color;
  bool catchesPointer = true;
};

}  // namespace mt
