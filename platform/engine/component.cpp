/*
 * Passes a component's requests on to the engine that owns its object. Apart from SetEnabled,
 * these methods need object_ to be set already.
 */
#include "platform/engine/component.h"

#include "platform/engine/engine.h"

namespace mt {

Engine& Component::engine() const {
  return object_->engine();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before creation only the flag changes; CreateComponent reads it after OnCreated and enables
  // the component then.
  if (!created_ || !object_) return;
  if (enabled && object_->ActiveInHierarchy())
    engine().EnableComponent(*this);
  else if (!enabled)
    engine().DisableComponent(*this);
}

TaskHandle Component::StartTask(Task task) {
  return engine().tasks().Start(*this, std::move(task));
}

void Component::StopAllTasks() {
  engine().tasks().StopOwnedBy(*this);
}

void Component::CallLater(const std::string& operation, double seconds) {
  engine().CallLater(*this, operation, seconds);
}

void Component::CancelCalls(const std::string& operation) {
  engine().CancelCalls(*this, operation);
}

}  // namespace mt
