// A text element: what a label shows. The drawing backends read `text`, `color` and `fontSize`;
// scripts check `text`. Text does not catch the pointer.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/geometry.h"
#include "platform/engine/widget_roles.h"

namespace mt {

class Text : public Component, public ShownText {
 public:
  std::string text;
  Color color{0, 0, 0, 1};
  float fontSize = 48;  // pixels
  bool bold = false;
  // A text wider than its rectangle is drawn smaller to fit, but never below this size
  // (pixels); what still does not fit then ends in "…". 0: it shrinks as far as it must.
  float minFontSize = 0;

  const std::string& shownText() const override { return text; }
};

}  // namespace mt
