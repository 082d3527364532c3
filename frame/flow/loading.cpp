/*
 * Covers an asynchronous scene load with the overlay, polling the load once a frame.
 */
#include "frame/flow/loading.h"

namespace mt {

void Loading::LoadScene(std::string sceneName) {
  if (SceneObject* panel = loadingPanel.get()) panel->SetActive(true);
  StartTask(Load(std::move(sceneName)));
}

Task Loading::Load(std::string sceneName) {
  SceneLoad load = engine().LoadSceneAsync(sceneName);
  while (!load.done()) co_await NextFrame();
  // The handle is asked again because the overlay may have been destroyed during the wait.
  if (SceneObject* panel = loadingPanel.get()) panel->SetActive(false);
}

}  // namespace mt
