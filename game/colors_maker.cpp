#include "game/colors_maker.h"

#include <algorithm>

#include "frame/ui/style.h"
#include "game/activity_manager.h"
#include "game/kept_numbers.h"
#include "game/part_numbers.h"
#include "game/picture_view.h"
#include "platform/render/sprite.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"

namespace mt {
namespace {

SceneObject* ChildNamed(const SceneObject& parent, std::string_view name) {
  for (SceneObject* child : parent.children())
    if (child->name() == name) return child;
  return nullptr;
}

}  // namespace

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
  // Authored levels: one swatch per part, swatch i made from part i. A picture without an
  // authored palette: one swatch per distinct colour, in the order the colours first appear,
  // and every part of a colour takes that swatch's index and number.
  std::vector<Color> swatchColours;
  std::vector<int> numbers(shape->imageParts.size(), 0);
  for (size_t i = 0; i < shape->imageParts.size(); ++i) {
    ImagePart* part = shape->imageParts[i].get();
    if (!part) continue;
    Sprite* sprite = part->object().Get<Sprite>();
    Color colour = sprite ? sprite->color : Color::White();
    size_t swatch = swatchColours.size();
    if (shape->swatchPerColour)
      swatch = size_t(std::find(swatchColours.begin(), swatchColours.end(), colour) -
                      swatchColours.begin());
    part->index = int32_t(shape->swatchPerColour ? swatch : i);
    numbers[i] = part->index + 1;
    if (sprite) sprite->color = Color::White();
    if (shape->swatchPerColour && swatch < swatchColours.size()) continue;  // its colour's swatch
    swatchColours.push_back(colour);
    SceneObject& copy = engine().CopyTree(*swatchTemplate, &object());
    copy.SetActive(true);
    ColorPicker* picker = copy.Get<ColorPicker>();
    if (!picker) continue;
    colors.push_back(picker->handle<ColorPicker>());
    picker->index = part->index;
    if (Image* image = copy.Get<Image>(); image && sprite) {
      image->color = colour;
      if (SceneObject* edge = ChildNamed(copy, "Edge")) edge->SetActive(IsLight(colour));
    }
    if (SceneObject* chosen = ChildNamed(copy, "Chosen")) chosen->SetActive(false);
    NumberSwatch(copy, part->index + 1);
  }
  NumberPartsKept(engine(), shape->imageParts, style::Dp(engine().device(), style::kTextNumber),
                  outline, PictureView::kMostZoom, numbers);
}

bool ColorsMaker::IsLight(Color color) {
  // Relative luminance of the sRGB colour, near enough for the choice.
  return 0.2126f * color.r + 0.7152f * color.g + 0.0722f * color.b > 0.85f;
}

void ColorsMaker::Choose(ColorPicker& swatch) {
  pop_.Stop();
  SetDefaultScale();
  for (const Handle<ColorPicker>& other : colors)
    if (ColorPicker* picker = other.get())
      if (SceneObject* chosen = ChildNamed(picker->object(), "Chosen"))
        chosen->SetActive(picker == &swatch);
  if (UiRect* rect = swatch.object().Get<UiRect>())
    pop_ = Tween::Scale(*rect, {1.5f, 1.5f, 1.5f}, {.seconds = 0.3, .time = TweenTime::Real});
}

void ColorsMaker::SetDefaultScale() {
  for (const Handle<ColorPicker>& swatch : colors)
    if (ColorPicker* picker = swatch.get())
      if (UiRect* rect = picker->object().Get<UiRect>()) rect->scale = {1, 1, 1};
}

}  // namespace mt
