/*
 * Scene start only launches a task, which then waits, starts the load and polls it once a frame.
 */
#include "app/flow/splash.h"

namespace mt {

void Splashh::OnSceneStart() {
  engine().device().keepScreenOn = true;
  StartTask(LoadAfterDelay());
}

Task Splashh::LoadAfterDelay() {
  co_await WaitGameSeconds(10);
  operation = engine().LoadSceneAsync(Scene_Name);
  while (!operation.done()) co_await NextFrame();
}

}  // namespace mt
