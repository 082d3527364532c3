// The palette: one swatch per part of the current picture, in part order, each copied from the
// swatch template as a child of this object and coloured with its part's authored colour; the
// picture is left white. The template is kept inactive in the scene; each copy is switched on.
//
// The template's optional children mark a swatch: "Edge", a thin ring shown only on a white or
// very light swatch (so that it shows on a white bar), and "Chosen", a ring shown on the swatch
// chosen last until another is chosen.
#pragma once

#include <vector>

#include "frame/singleton.h"
#include "game/color_picker.h"
#include "platform/engine/geometry.h"
#include "platform/tween/tween.h"

namespace mt {

class ColorsMaker : public Singletonn<ColorsMaker> {
 public:
  Handle<SceneObject> colorPrefeb;          // one swatch: UiRect, Image and ColorPicker
  std::vector<Handle<ColorPicker>> colors;  // creation order

  // Builds the palette of ActivityManager's current activity.
  void AssignColors();
  // Every swatch back to scale 1 at once; running swatch tweens go on.
  void SetDefaultScale();
  // The swatch was chosen: the pop of the swatch chosen before stops (so that it does not go on
  // growing after SetDefaultScale shrank it), every swatch returns to scale 1, this one pops up
  // to 1.5 times its size on real time and carries the "Chosen" mark.
  void Choose(ColorPicker& swatch);

  // Whether a swatch colour is so light that it needs an edge to show on a white bar.
  static bool IsLight(Color color);

 private:
  TweenHandle pop_;
};

}  // namespace mt
