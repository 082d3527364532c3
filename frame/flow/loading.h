// The loading screen: every menu and gameplay scene change goes through it. LoadScene shows
// the overlay and replaces the loaded scenes asynchronously; the overlay goes when the load is
// done (in practice the new scene's own Loading starts with its overlay hidden).
#pragma once

#include <string>

#include "frame/singleton.h"

namespace mt {

class Loading : public Singletonn<Loading> {
 public:
  static void RegisterOperations() {
    Operations::Register<Loading>("LoadScene", &Loading::LoadScene);
  }

  // The overlay, inactive until a load starts. A bare Loading (made by the holder in a scene
  // without one) has none and loads without showing anything.
  Handle<SceneObject> loadingPanel;

  void LoadScene(std::string sceneName);

 private:
  Task Load(std::string sceneName);
};

}  // namespace mt
