// Colour-by-number: each swatch shows its number, and each part of the picture shows the same
// number until it is painted, so a careful player can match every part with its own swatch.
// Part i and swatch i show i + 1.
#pragma once

#include <vector>

#include "game/image_part.h"
#include "platform/engine/engine.h"
#include "platform/engine/geometry.h"
#include "platform/render/sprite.h"

namespace mt {

// Hides its part's number once the part is painted (or while it pops in with a colour).
class PartNumber : public Component {
 public:
  Handle<ImagePart> part;

 protected:
  void OnFrame() override;
};

// Puts `number` on the part: a child object "Number" at the roomiest point of the part that
// shows (its shape less the parts in `over`, which are drawn on top of it, and clear of the
// picture's `outline` strokes, when given), with a WorldLabel sized to fit there (at most
// `fontSize` pixels). Parts with too little room for a readable number get none. The primary
// camera gives the picture's pixels per world unit.
void NumberPart(Engine& engine, ImagePart& part, int number, float fontSize,
                const std::vector<const ImagePart*>& over, const Sprite* outline = nullptr);

// Numbers every part of a picture at once (part i gets i + 1, the later parts lying over the
// earlier ones), as NumberPart does one by one but converting each shape once.
void NumberParts(Engine& engine, const std::vector<Handle<ImagePart>>& parts, float fontSize,
                 const Sprite* outline = nullptr);

// Writes `number` on the swatch's child "Number" (a Text), in dark or light ink, whichever reads
// better on the swatch's colour. A swatch without that child is left as it is.
void NumberSwatch(SceneObject& swatch, int number);

// Dark ink on light colours, white on dark ones.
Color InkOn(Color background);

}  // namespace mt
