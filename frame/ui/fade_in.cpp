#include "frame/ui/fade_in.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/tween/tween.h"
#include "platform/ui/image.h"

namespace mt {

void FadeIn::OnFrame() {
  // The scene's first frame is drawn wholly veiled, which costs nothing but the veil (what it
  // covers is not drawn): the scene's first drawing of its shapes waits for the next frame.
  if (!started_) {
    started_ = true;
    return;
  }
  elapsed_ += engine().time().realDelta;
  float left = seconds > 0 ? 1 - std::clamp(float(elapsed_ / seconds), 0.0f, 1.0f) : 0;
  if (Image* image = object().Get<Image>())
    image->color.a = 1 - EaseAt(Ease::QuadraticOut, 1 - left);
  if (left <= 0) object().SetActive(false);
}

}  // namespace mt
