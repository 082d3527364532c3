// Ready-made shapes for sprites and interface images, in a unit box centred on the origin
// (-0.5 to 0.5 on both axes, y up): a circle, a five-pointed star, a rounded square.
#pragma once

#include <memory>

#include "platform/render/sprite.h"

namespace mt {

std::shared_ptr<const SpriteShape> CircleShape();
std::shared_ptr<const SpriteShape> StarShape();
// `radius` is a fraction of the side, 0 to 0.5.
std::shared_ptr<const SpriteShape> RoundedSquareShape(float radius);

}  // namespace mt
