/*
 * Shows an object briefly, keeping at most one switch-off pending.
 */
#include "game/activity_hint.h"

#include "platform/engine/scene_object.h"

namespace mt {

void ActivityHint::Show() {
  // An earlier countdown would otherwise hide the line too soon.
  hiding_.Stop();
  object().SetActive(true);
  hiding_ = StartTask(HideLater());
}

Task ActivityHint::HideLater() {
  co_await WaitRealSeconds(seconds);
  object().SetActive(false);
}

}  // namespace mt
