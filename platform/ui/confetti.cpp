/*
 * Drops a set of pieces through the object's rectangle and recycles them. Enabling only reseeds
 * and sets a flag; the next OnFrame that finds a rectangle creates the pieces still lacking and
 * launches them all. After that each piece moves every frame and is relaunched once it passes the
 * bottom edge.
 */
#include "platform/ui/confetti.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"

namespace mt {

void Confetti::OnEnabled() {
  random_.seed(seed);
  burstPending_ = true;  // the pieces are made and launched in the next per-frame step
}

void Confetti::MakePieces() {
  // Only tops up: pieces from earlier bursts are reused, and lowering the setting removes none.
  while (int(pieces_.size()) < pieces) {
    SceneObject& piece = engine().CreateObject("Piece", &object());
    piece.Add<UiRect>().anchor = {0, 0};
    piece.Add<Image>().catchesPointer = false;
    pieces_.push_back({piece.handle()});
  }
}

void Confetti::Launch(Piece& piece, bool anywhereAbove) {
  std::uniform_real_distribution<float> unit(0, 1);
  const UiRect* area = object().Get<UiRect>();
  float height = area ? area->size.y : 1000;
  piece.x = unit(random_);
  // With size 28 and height 1000, a burst starts between -28 and -828, so pieces arrive spread
  // out; a relaunch starts at -28.
  piece.y = -pieceSize - (anywhereAbove ? unit(random_) * height * 0.8f : 0);
  // The factor runs from 0.6 to 1.4, so 520 gives 312 to 728.
  piece.speed = fallSpeed * (0.6f + 0.8f * unit(random_));
  piece.sway = 20 + 40 * unit(random_);
  piece.phase = 6.2832f * unit(random_);
  piece.spin = 3 + 6 * unit(random_);
  SceneObject* object = piece.object.get();
  if (!object) return;
  if (UiRect* rect = object->Get<UiRect>())
    rect->size = {pieceSize * (0.45f + 0.25f * unit(random_)), pieceSize};
  // The index comes from the address, so the piece must be an element of pieces_.
  if (Image* image = object->Get<Image>(); image && !colors.empty())
    image->color = colors[size_t(&piece - pieces_.data()) % colors.size()];
}

void Confetti::OnFrame() {
  const UiRect* area = object().Get<UiRect>();
  if (!area) return;
  if (burstPending_) {
    burstPending_ = false;
    MakePieces();
    for (Piece& piece : pieces_) Launch(piece, true);
  }
  float dt = float(engine().time().realDelta);
  for (Piece& piece : pieces_) {
    SceneObject* object = piece.object.get();
    UiRect* rect = object ? object->Get<UiRect>() : nullptr;
    if (!rect) continue;
    piece.y += piece.speed * dt;
    piece.phase += piece.spin * dt;
    if (piece.y > area->size.y + pieceSize) Launch(piece, false);
    rect->offset = {piece.x * area->size.x + piece.sway * std::sin(piece.phase * 0.5f), piece.y};
    // The width follows the cosine of the turn; the floor of 0.15 keeps an edge-on piece visible.
    rect->scale = {std::max(0.15f, std::abs(std::cos(piece.phase))), 1, 1};  // turning
  }
}

}  // namespace mt
