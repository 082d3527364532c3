/*
 * Switches star objects on or off by index and starts a scale tween on those switched on; a
 * repeated call plays the reveal again.
 */
#include "game/star_effect.h"

#include <algorithm>

#include "platform/engine/scene_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_rect.h"

namespace mt {
namespace {

// The first star's pop, and how much longer each next one takes.
constexpr double kPopSeconds = 0.3;
constexpr double kPopStagger = 0.15;

}  // namespace

void StarEffect::SetStars(int count) {
  starCount_ = std::clamp(count, 0, int(stars.size()));
  for (size_t i = 0; i < stars.size(); ++i) {
    SceneObject* star = stars[i].get();
    if (!star) continue;
    bool revealed = int(i) < starCount_;
    star->SetActive(revealed);
    if (!revealed) continue;
    if (UiRect* rect = star->Get<UiRect>()) {
      // Zeroed before the tween is made, so the pop grows from nothing even when an earlier call
      // left the star at full size. The tweens start together and differ in length: 0.3, 0.45 and
      // 0.6 s for three stars.
      rect->scale = {0, 0, 0};
      Tween::Scale(*rect, {1, 1, 1},
                   {.seconds = kPopSeconds + kPopStagger * double(i),
                    .ease = Ease::QuinticOut,
                    .time = TweenTime::Real});
    }
  }
}

}  // namespace mt
