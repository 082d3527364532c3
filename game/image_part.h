// One part of a picture to colour. Its object also carries a placement, a sprite (whose colour
// is the part's visible colour) and a polygon collider, and is tagged "ImagePart".
#pragma once

#include <cstdint>

#include "platform/engine/component.h"

namespace mt {

class ImagePart : public Component {
 public:
  bool isFilled = false;   // painted at least once; never reset while the scene is loaded
  bool isMatched = false;  // the last paint used this part's own swatch
  int32_t index = 0;       // position in the picture's part list = index of its own swatch

  // Judges the paint that has just completed: it matches when it was made with this part's own
  // swatch. `paintedColorIndex` is the swatch index taken when that paint started, so a swatch
  // tapped while the part pops in does not change the verdict.
  void CheckIfColorMatched(int32_t paintedColorIndex) { isMatched = paintedColorIndex == index; }
};

}  // namespace mt
