/*
 * Builds the swatches from a picture's parts and turns the picture into a blank, numbered one. A
 * part's position in imageParts becomes both its own index and its swatch's, which ties a chosen
 * colour to the part it came from; the number on the swatch is one higher.
 */
#include "game/colors_maker.h"

#include "frame/ui/style.h"
#include "game/activity_manager.h"
#include "game/part_numbers.h"
#include "game/picture_view.h"
#include "platform/render/sprite.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"

namespace mt {

void ColorsMaker::AssignColors() {
  ActivityManager* activities = ActivityManager::Instance();
  Activity* activity = activities ? activities->currentActivity.get() : nullptr;
  ShapeHolder* shape = activity ? activity->currentShape.get() : nullptr;
  const SceneObject* swatchTemplate = colorPrefeb.get();
  if (!shape || !swatchTemplate) return;
  // The picture's outline layer, which the parts' numbers keep clear of.
  const Sprite* outline = nullptr;
  for (const SceneObject* child : shape->object().children())
    if (child->name() == "Outline") outline = child->Get<Sprite>();
  for (size_t i = 0; i < shape->imageParts.size(); ++i) {
    ImagePart* part = shape->imageParts[i].get();
    // A missing part leaves a gap instead of shifting the rest: with the second of three gone,
    // indices 0 and 2 remain, and their swatches show 1 and 3.
    if (!part) continue;
    part->index = int32_t(i);
    SceneObject& copy = engine().CopyTree(*swatchTemplate, &object());
    copy.SetActive(true);
    ColorPicker* picker = copy.Get<ColorPicker>();
    if (!picker) continue;
    colors.push_back(picker->handle<ColorPicker>());
    picker->index = int32_t(i);
    Sprite* sprite = part->object().Get<Sprite>();
    if (Image* image = copy.Get<Image>(); image && sprite) image->color = sprite->color;
    // The swatch takes its colour from this sprite, so the copy above must come before the
    // whitening.
    if (sprite) sprite->color = Color::White();
    NumberSwatch(copy, int(i) + 1);
  }
  // On a 320 dpi screen the 20 dp number size becomes 40 pixels.
  NumberParts(engine(), shape->imageParts, style::Dp(engine().device(), style::kTextNumber),
              outline, PictureView::kMostZoom);
}

void ColorsMaker::SetDefaultScale() {
  for (const Handle<ColorPicker>& swatch : colors)
    if (ColorPicker* picker = swatch.get())
      if (UiRect* rect = picker->object().Get<UiRect>()) rect->scale = {1, 1, 1};
}

}  // namespace mt
