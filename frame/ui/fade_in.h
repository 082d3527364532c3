// A scene's entrance: a full-screen image in the backdrop colour over the new scene that fades
// out over a fifth of a second of real time (ease out), so that a scene change eases in rather
// than cutting; it takes no presses, and switches itself off when it is clear. The scene's
// first frame is wholly veiled, so that the work of building the scene and the work of drawing
// it for the first time fall in different frames.
#pragma once

#include "platform/engine/component.h"

namespace mt {

class FadeIn : public Component {
 public:
  double seconds = 0.2;

 protected:
  void OnFrame() override;

 private:
  double elapsed_ = 0;
  bool started_ = false;
};

}  // namespace mt
