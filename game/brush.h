// The brush: the object that follows the pointer and carries the chosen colour.
#pragma once

#include "platform/engine/component.h"

namespace mt {

class Brush : public Component {
 public:
  bool isEmpty = true;  // the brush carries no colour
};

}  // namespace mt
