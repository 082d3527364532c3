// A modal card: a scrim over the whole of its parent that takes every press while it is shown
// (nothing under it can be tapped), and a card in its middle with the surface colour and the
// rounded corners every panel of the game has. Panels, dialogs and full-screen promotions are
// built on it and put their lines and buttons on the card.
//
//   ModalCard modal = MakeModalCard(engine, "PausePanel", canvas, dp.Dp(320, 380));
//   Label(engine, "Title", modal.card, "Paused", ...);
#pragma once

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/geometry.h"

namespace mt::scenes {

struct ModalCard {
  SceneObject& scrim;  // stretched over the parent; its Image is the scrim colour
  SceneObject& card;   // "Card", centred on the scrim
};

// A new scrim object `name` under `parent`, stretched over it however the parent is fitted,
// with its card of `cardSize` pixels.
ModalCard MakeModalCard(Engine& engine, const std::string& name, SceneObject& parent,
                        Vec2 cardSize);
// The scrim on an object that already has its place (a UiRect), with its card.
ModalCard MakeModalCardOn(Engine& engine, SceneObject& scrim, Vec2 cardSize);

// A card's width in pixels: `preferredDp`, or less on a narrow screen, so that the card keeps
// a margin on both sides.
float CardWidth(Engine& engine, float preferredDp);

}  // namespace mt::scenes
