// Whether an in-house unit is on screen: its promotion window is active in the hierarchy. An
// absent unit, or one without a window, is not showing.
#pragma once

#include "platform/engine/scene_object.h"

namespace mt {

template <class Unit>
bool PromoWindowShowing(const Unit* unit) {
  if (unit == nullptr) return false;
  if constexpr (requires { unit->PromoWindow.get(); }) {
    const SceneObject* window = unit->PromoWindow.get();
    return window != nullptr && window->ActiveInHierarchy();
  } else if constexpr (requires { unit->PromoWindow->ActiveInHierarchy(); }) {
    return unit->PromoWindow != nullptr && unit->PromoWindow->ActiveInHierarchy();
  } else {
    return false;
  }
}

}  // namespace mt
