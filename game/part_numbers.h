// Colour-by-number: each swatch shows its number, and each part of the picture shows the same
// number until it is painted, so a careful player can match every part with its own swatch.
// Part i and swatch i show i + 1. A number is never drawn smaller than SmallestNumber: one
// that would be waits for the zoom (and a tap on its part zooms there, GameManager).
#pragma once

#include <vector>

#include "game/image_part.h"
#include "platform/engine/engine.h"
#include "platform/engine/geometry.h"
#include "platform/render/sprite.h"

namespace mt {

// Hides its part's number once the part is painted (or while it pops in with a colour), and
// sizes it for the picture's zoom: a number fitted at `fitSize` pixels in the picture as it was
// numbered is drawn `zoom` times that size, up to `largest` pixels, and only once it is at least
// the smallest readable size. A fitSize of 0 leaves the label's size as it is.
// The smallest size a number is drawn at, in pixels: kSmallestNumberDp on the device (and
// never under 11 pixels).
inline constexpr float kSmallestNumberDp = 10;
float SmallestNumber(const Device& device);

class PartNumber : public Component {
 public:
  Handle<ImagePart> part;
  float fitSize = 0;  // pixels, at zoom 1
  float largest = 0;  // pixels
  float zoom = 1;     // how many times larger the picture shows than when it was numbered
  // The zoom at which the number becomes readable (1 when it already is at the fitted view).
  float ReadableZoom() const;

 protected:
  void OnFrame() override;
};

// Puts `number` on the part: a child object "Number" at the roomiest point of the part that
// shows (its shape less the parts in `over`, which are drawn on top of it, and clear of the
// picture's `outline` strokes, when given), with a WorldLabel sized to fit there (at most
// `fontSize` pixels). Parts with too little room for a readable number get none; with
// `mostZoom` above 1, a part that has the room once the picture is zoomed in that far gets one,
// hidden until it is (see PartNumber). The primary camera gives the picture's pixels per world
// unit.
void NumberPart(Engine& engine, ImagePart& part, int number, float fontSize,
                const std::vector<const ImagePart*>& over, const Sprite* outline = nullptr,
                float mostZoom = 1);

// Numbers every part of a picture at once (part i gets numbers[i], or i + 1 when `numbers` is
// empty; the later parts lie over the earlier ones), as NumberPart does one by one but
// converting each shape once.
void NumberParts(Engine& engine, const std::vector<Handle<ImagePart>>& parts, float fontSize,
                 const Sprite* outline = nullptr, float mostZoom = 1,
                 const std::vector<int>& numbers = {});

// The sprites of the outline layer that numbering reads: the outline's own and its children's
// (runs of strokes of other widths or colours, and line art filled); none without an outline.
std::vector<const Sprite*> OutlineSprites(const Sprite* outline);

// Tells the numbers of these parts that the picture shows `zoom` times as large as when it
// was numbered.
void ZoomNumbers(const std::vector<Handle<ImagePart>>& parts, float zoom);

// Writes `number` on the swatch's child "Number" (a Text), in dark or light ink, whichever reads
// better on the swatch's colour. A swatch without that child is left as it is.
void NumberSwatch(SceneObject& swatch, int number);

// Dark ink on light colours, white on dark ones.
Color InkOn(Color background);

}  // namespace mt
