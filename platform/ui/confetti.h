// A confetti effect over its object's rectangle while the object is active: small coloured
// pieces fall from above the top edge, sway, and flip as they turn, then start again from the
// top. Pieces are child objects (a UiRect and an Image that lets the pointer through) made in
// the first per-frame step after the effect is enabled; each activation starts a fresh burst
// with the settings of that moment. It runs on real time,
// so a slowed game does not freeze it, and draws its own random numbers, so it does not change
// the game's random sequence.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/geometry.h"

namespace mt {

class Confetti : public Component {
 public:
  int pieces = 90;
  std::vector<Color> colors{{0.94f, 0.33f, 0.31f, 1},
                            {1, 0.76f, 0.11f, 1},
                            {0.28f, 0.69f, 0.40f, 1},
                            {0.26f, 0.65f, 0.96f, 1}};
  float pieceSize = 28;   // pixels, the longer side
  float fallSpeed = 520;  // pixels per second, on average
  uint32_t seed = 7;

 protected:
  void OnEnabled() override;
  void OnFrame() override;

 private:
  struct Piece {
    Handle<SceneObject> object;
    float x = 0, y = 0;  // fractions of the rectangle's width; pixels from its top
    float speed = 0, sway = 0, phase = 0, spin = 0;
  };
  void MakePieces();
  void Launch(Piece& piece, bool anywhereAbove);

  std::vector<Piece> pieces_;
  std::mt19937 random_;
  bool burstPending_ = false;
};

}  // namespace mt
