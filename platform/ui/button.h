// A button: a click runs its hook list (bindings set by the scene builder, then listeners).
// A button that is not interactable, or not enabled on an active object, ignores clicks.
// Clicks come from the script driver (Click()) or from the pointer through the click router,
// when the button's object has a UiRect. A click selects the button's object (UiSelection)
// before its hook list runs.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/operations.h"
#include "platform/engine/widget_roles.h"
#include "platform/ui/click_events.h"

namespace mt {

class Button : public Component, public ClickReceiver, public Clickable {
 public:
  HookList onClick;
  bool interactable = true;

  // Delivers a click; false when the button could not take it.
  bool Click() override {
    if (!interactable || !IsActiveAndEnabled()) return false;
    UiSelection::Of(engine()).Select(object());
    onClick.Invoke();
    return true;
  }
  void OnPointerClick(const PointerClick&) override { Click(); }
};

}  // namespace mt
