#include "game/color_picker.h"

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
  game->LoadBrush(image->color);
  game->currentColorIndex = index;
  if (ColorsMaker* palette = ColorsMaker::Instance()) palette->Choose(*this);
  Log::Info("its inside");
}

}  // namespace mt
