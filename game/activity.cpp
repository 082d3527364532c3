/*
 * Turns switching a level's root on into a timed start, and a completion call into a reward
 * followed by hooks.
 */
#include "game/activity.h"

#include "game/ui_manager.h"
#include "platform/engine/engine.h"

namespace mt {

void Activity::OnCreated() {
  object().SetActive(false);
}

void Activity::OnEnabled() {
  engine().SetTimeScale(1);
  // An entry whose object no longer exists yields null and is passed over.
  for (const Handle<SceneObject>& target : objectsToEnable)
    if (SceneObject* enabled = target.get()) enabled->SetActive(true);
  OnActivityInit();
}

void Activity::OnActivityInit() {
  StartTask(InitAfterDelay());
}

Task Activity::InitAfterDelay() {
  co_await WaitGameSeconds(OnInitDelayTimer);
  OnInit.Invoke();
}

void Activity::ActivityComplete(bool isMatched) {
  if (UIManager* ui = UIManager::Instance())
    ui->MissionComplete("Drawing Completed", isMatched, Cash);
  OnComplete.Invoke();
}

}  // namespace mt
