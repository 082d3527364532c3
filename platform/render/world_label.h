// A label drawn at its object's place in the world, over the sprites and under the user
// interface: the numbers on the parts of a picture. The text is centred on the object's world
// position; its size is in screen pixels, so it does not grow with a scale animation.
// Disabling the component hides it.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/geometry.h"

namespace mt {

class WorldLabel : public Component {
 public:
  std::string text;
  Color color{0.35f, 0.35f, 0.42f, 1};
  float fontSize = 40;  // pixels
};

}  // namespace mt
