// A text element: what a label shows. The drawing backends read `text`, `color` and `fontSize`;
// scripts check `text`. Text does not catch the pointer.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/geometry.h"

namespace mt {

class Text : public Component {
 public:
  std::string text;
  Color color{0, 0, 0, 1};
  float fontSize = 48;  // pixels
  bool bold = false;
};

}  // namespace mt
