#include "game/color_picker.h"

#include "frame/ui/pressed_look.h"
#include "game/colors_maker.h"
#include "game/game_manager.h"
#include "platform/log/log.h"
#include "platform/tween/tween.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"

namespace mt {

void ColorPicker::OnPointerClick(const PointerClick&) {
  GameManager* game = GameManager::Instance();
  if (!game || game->isShapeFilled) return;
  const Image* image = object().Get<Image>();
  if (!image) return;
  // A click ends a press, which may still be drawn darker: the brush takes the swatch's colour.
  const PressedLook* look = object().Get<PressedLook>();
  game->LoadBrush(look ? look->restColor(image->color) : image->color);
  game->currentColorIndex = index;
  if (ColorsMaker* palette = ColorsMaker::Instance()) palette->Choose(*this);
  Log::Info("its inside");
}

}  // namespace mt
