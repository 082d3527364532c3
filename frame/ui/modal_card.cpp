/*
 * Builds the scrim first and the card as its child, so the card is placed relative to the scrim.
 * MakeModalCard only creates and stretches a new scrim, then leaves both images to
 * MakeModalCardOn.
 */
#include "frame/ui/modal_card.h"

#include <algorithm>

#include "frame/ui/scene_parts.h"
#include "frame/ui/style.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"

namespace mt::scenes {

ModalCard MakeModalCard(Engine& engine, const std::string& name, SceneObject& parent,
                        Vec2 cardSize) {
  Layout dp(engine);
  SceneObject& scrim = UiObject(engine, name, &parent, {0.5f, 0.5f}, {}, dp.Screen());
  scrim.Get<UiRect>()->stretch = true;
  return MakeModalCardOn(engine, scrim, cardSize);
}

ModalCard MakeModalCardOn(Engine& engine, SceneObject& scrim, Vec2 cardSize) {
  Layout dp(engine);
  scrim.Add<Image>().color = style::kScrim;  // an image catches the pointer: the scrim is modal
  SceneObject& card = UiObject(engine, "Card", &scrim, {0.5f, 0.5f}, {}, cardSize);
  Image& face = card.Add<Image>();
  face.color = style::kSurface;
  face.cornerRadius = dp.Dp(style::kCorner);
  return {scrim, card};
}

float CardWidth(Engine& engine, float preferredDp) {
  Layout dp(engine);
  // The margins are subtracted in dp before converting back: 720 pixels at 320 dpi are 360 dp, so
  // a preferred 320 becomes 312.
  return dp.Dp(std::min(preferredDp, dp.Screen().x / dp.Dp(1) - 2 * style::kSpaceL));
}

}  // namespace mt::scenes
