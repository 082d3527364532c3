#include "frame/ui/fade_in.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/tween/tween.h"
#include "platform/ui/image.h"

namespace mt {

void FadeIn::OnFrame() {
  elapsed_ += engine().time().realDelta;
  float left = seconds > 0 ? 1 - std::clamp(float(elapsed_ / seconds), 0.0f, 1.0f) : 0;
  if (Image* image = object().Get<Image>())
    image->color.a = 1 - EaseAt(Ease::QuadraticOut, 1 - left);
  if (left <= 0) object().SetActive(false);
}

}  // namespace mt
