// A layer for a root object's user interface: roots are drawn, and take the pointer, in the
// order of their layers (a root without one is on layer 0), roots of one layer in creation
// order. Windows that must stay above every scene's interface, such as the in-house ad windows
// on an object that outlives the scenes, sit on a higher layer.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"

namespace mt {

class UiLayer : public Component {
 public:
  int order = 0;
};

// The engine's root objects, lowest layer first.
inline std::vector<SceneObject*> RootsInLayerOrder(const Engine& engine) {
  std::vector<SceneObject*> roots = engine.Roots();
  auto layer = [](const SceneObject* root) {
    const UiLayer* found = root->Get<UiLayer>();
    return found ? found->order : 0;
  };
  std::stable_sort(roots.begin(), roots.end(),
                   [&](const SceneObject* a, const SceneObject* b) { return layer(a) < layer(b); });
  return roots;
}

}  // namespace mt
