// A picture to colour: the ordered list of its parts, and its accuracy, shown on the gameplay
// screen's accuracy slider and percentage text (both taken from the UIManager).
//
// Part i gets swatch i; a part counts as correctly coloured only when it was painted with the
// swatch made from it, so two swatches of equal colour are not interchangeable.
#pragma once

#include <cstdint>
#include <vector>

#include "game/image_part.h"
#include "platform/engine/component.h"
#include "platform/ui/slider.h"

namespace mt {

class UIManager;

class ShapeHolder : public Component {
 public:
  std::vector<Handle<ImagePart>> imageParts;  // authored order
  int32_t currentPercentage = 0;              // last computed accuracy, 0 to 100
  // A picture without an authored palette (one from a folder of SVG files): the palette has one
  // swatch per distinct colour, numbered by colour, each part's index is its colour's swatch,
  // so a part matches when painted with its own colour, and the brush stays loaded after a
  // paint until another swatch is chosen. Authored levels leave it false and keep one swatch
  // per part.
  bool swatchPerColour = false;

  // True when every part is filled (or matched); true for an empty list.
  bool AllPartsFilled() const;
  bool AllColorsMatched() const;
  // Recomputes the accuracy: the percentage text changes at once, the slider glides to the
  // matched count over 2 s of real time.
  void SetAccuracy();
  // The whole-percent share current / max, truncated toward zero. A maximum of zero or a result
  // that is not a finite number gives 0; results beyond the int32 range are clamped.
  int32_t PercentageFilled(float currentSliderValue, float maxSliderValue) const;

 protected:
  // Slider set-up, each time the picture becomes active.
  void OnEnabled() override;

 private:
  Handle<Slider> accuracySlider;
  Handle<UIManager> manager;
};

}  // namespace mt
