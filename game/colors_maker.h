// The palette: one swatch per part of the current picture, in part order, each copied from the
// swatch template as a child of this object and coloured with its part's authored colour; the
// picture is left white. The template is kept inactive in the scene; each copy is switched on.
#pragma once

#include <vector>

#include "frame/singleton.h"
#include "game/color_picker.h"

namespace mt {

class ColorsMaker : public Singletonn<ColorsMaker> {
 public:
  Handle<SceneObject> colorPrefeb;          // one swatch: UiRect, Image and ColorPicker
  std::vector<Handle<ColorPicker>> colors;  // creation order

  // Builds the palette of ActivityManager's current activity.
  void AssignColors();
  // Every swatch back to scale 1 at once; running swatch tweens go on.
  void SetDefaultScale();
};

}  // namespace mt
