// Components: the behaviour carried by scene objects.
//
// The engine runs a component's steps at fixed moments; a component overrides the ones it needs:
//   OnCreated       once, when its object is first active (during scene build: after every
//                   object of the scene exists, before any scene-start step)
//   OnEnabled       after creation, and whenever it or its object becomes active again
//   OnSceneStart    once, before its first per-frame step
//   OnFrame         every frame while enabled on an active object
//   OnDisabled      when it or its object stops being active, and before destruction
//   OnDestroying    once, at the end of the frame its destruction was asked for (only if created;
//                   asked for after that frame's destruction phase: before the next frame's steps)
//   OnAppPause      the application was paused (true) or resumed (false)
//   OnAppFocus      the application gained (true) or lost (false) focus
//   OnAppQuit       the application is quitting, before everything is destroyed
//
// Components are copyable so that object trees can be copied from templates: a copy keeps the
// configuration fields and gets the lifecycle afresh. Handles inside a copy are not remapped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/handle.h"
#include "platform/engine/task.h"

namespace mt {

class Engine;
class SceneObject;

class Component {
 public:
  Component() = default;
  Component(const Component& other) : enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  SceneObject& object() const { return *object_; }
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, created, and on an object active in the hierarchy.
  bool IsActiveAndEnabled() const { return live_; }
  bool created() const { return created_; }

  // Starts a task owned by this component (see task.h); it runs at once up to its first wait.
  TaskHandle StartTask(Task task);
  void StopAllTasks();
  // Invokes one of this component's named operations after `seconds` of game time.
  void CallLater(const std::string& operation, double seconds);
  void CancelCalls(const std::string& operation = {});

  std::weak_ptr<Component> weakSelf() const { return self_; }
  template <class T = Component>
  Handle<T> handle() const {
    return Handle<T>(std::dynamic_pointer_cast<T>(self_.lock()));
  }

 protected:
  virtual void OnCreated() {}
  virtual void OnEnabled() {}
  virtual void OnSceneStart() {}
  // A component without a per-frame step keeps this one, which tells the engine to stop calling
  // it: a frame walks only the components that have a step.
  virtual void OnFrame() { noFrameStep_ = true; }
  virtual void OnDisabled() {}
  virtual void OnDestroying() {}
  virtual void OnAppPause(bool /*paused*/) {}
  virtual void OnAppFocus(bool /*focused*/) {}
  virtual void OnAppQuit() {}

 private:
  friend class Engine;
  friend class SceneObject;

  SceneObject* object_ = nullptr;
  std::weak_ptr<Component> self_;
  std::shared_ptr<Component> (*copy_)(const Component&) = nullptr;
  uint64_t order_ = 0;          // attach order: per-frame steps run in this order
  bool enabled_ = true;         // the component's own flag
  bool created_ = false;        // OnCreated has run
  bool live_ = false;           // OnEnabled ran and OnDisabled has not since
  bool started_ = false;        // OnSceneStart has run
  bool startQueued_ = false;    // waiting for the next scene-start pass
  bool destroyQueued_ = false;  // destruction asked for; runs at the end of the frame
  bool going_ = false;          // goes in the destruction round running
  bool noFrameStep_ = false;    // its OnFrame is the one above: left out of the frame steps
};

}  // namespace mt
