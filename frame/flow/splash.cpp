/*
 * Holds two ways to leave a scene: one component counts down in OnFrame() while fading its
 * picture, the other waits in a task and then polls an asynchronous load.
 */
#include "frame/flow/splash.h"

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/render/sprite.h"

namespace mt {

void Splash::OnCreated() {
  if (Camera* camera = Camera::Main(engine())) camera->SetAspect(kSplashAspect);
  engine().device().keepScreenOn = true;
}

void Splash::OnFrame() {
  life -= float(engine().time().gameDelta);
  // The clamp holds alpha at 1 while life falls from 1.5 to 1; with 0.4 left, alpha is 0.4.
  if (Sprite* picture = object().Get<Sprite>()) picture->color.a = std::clamp(life, 0.0f, 1.0f);
  if (life < 0 && !leaving_) {
    leaving_ = true;  // the load takes effect at the end of this frame; ask once
    engine().LoadScene(levelNum);
  }
}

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
