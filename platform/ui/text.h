// A text element: what a label shows. The drawing backends read `text`; scripts check it.
#pragma once

#include <string>

#include "platform/engine/component.h"

namespace mt {

class Text : public Component {
 public:
  std::string text;
};

}  // namespace mt
