// Singleton holders: one instance of a component type that any code reaches through a static
// Instance(), without references wired in a scene.
//
// Singletonn<T> is the scene singleton. The first T created registers itself; a later duplicate
// is neither registered nor destroyed. Each scene brings its own instance: once the registered
// one is destroyed with its scene, Instance() finds the next scene's, or creates a bare T on a
// new object named after the type. No lock, nothing kept across scenes.
//
// Singleton<T> is the persistent singleton: lookup and creation happen under a per-type mutex,
// a missing instance is created on an object that survives scene loads, each path is logged,
// and once any instance has been destroyed nothing is created again for the rest of the run:
// the rest of that engine's life. A later engine in the same process (the simulator's next
// session, a test's next case) is a new run, whose holder creates again.
//
// FirstInstance<T> is the same first-one-wins rule for a component that keeps its own
// class-level instance without deriving from a holder (the ad kit's components, the activity
// manager, analytics): the first live T created registers itself in its creation step, a later
// duplicate is neither registered nor destroyed (Register says which it was), and a destroyed
// one reads as absent (Release makes it absent at once, in the destruction step):
//
//   class Registry : public Component {
//    public:
//     static Registry* Instance() { return instance_.get(); }
//    protected:
//     void OnCreated() override { instance_.Register(*this); }
//     void OnDestroying() override { instance_.Release(*this); }
//    private:
//     static inline FirstInstance<Registry> instance_;
//   };
//
// Static members exist once per concrete T. A subclass that has its own creation step calls
// the holder's OnCreated() first.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/type_name.h"
#include "platform/log/log.h"

namespace mt {

template <class T>
class FirstInstance {
 public:
  // The registered instance, or nullptr (none registered, or destroyed).
  T* get() const { return instance_.get(); }
  explicit operator bool() const { return bool(instance_); }
  // Registers `component` (a T) unless a live instance is registered; true when it did.
  bool Register(const Component& component) {
    if (instance_) return false;
    instance_ = component.template handle<T>();
    return bool(instance_);
  }
  // Forgets `component` when it is the registered instance.
  void Release(const Component& component) {
    if (instance_ && static_cast<const Component*>(instance_.get()) == &component) instance_ = {};
  }
  // Registers what a lookup found (a holder's accessor), replacing an absent instance.
  void Set(Handle<T> found) { instance_ = std::move(found); }

 private:
  Handle<T> instance_;
};

template <class T>
class Singletonn : public Component {
 public:
  static T* Instance() {
    if (!_instance) {
      Engine* engine = Engine::Current();
      if (!engine) return nullptr;
      if (T* found = engine->FindFirst<T>()) _instance.Set(found->template handle<T>());
      if (!_instance) {
        SceneObject& object = engine->CreateObject(ShortTypeName<T>());
        T& created = object.Add<T>();
        _instance.Set(created.template handle<T>());
      }
    }
    return _instance.get();
  }

 protected:
  void OnCreated() override { RegisterInstance(); }
  // The first live component registers itself; later ones are left alone.
  virtual void RegisterInstance() { _instance.Register(*this); }

 private:
  static inline FirstInstance<T> _instance;
};

template <class T>
class Singleton : public Component {
 public:
  static T* Instance() {
    if (applicationIsQuitting()) {
      Log::Warning("[Singleton] Instance '" + FullTypeName<T>() +
                   "' already destroyed on application quit. Won't create again - returning "
                   "null.");
      return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!_instance) {
      Engine* engine = Engine::Current();
      if (!engine) return nullptr;
      auto found = engine->FindAll<T>();
      _instance = found.empty() ? Handle<T>() : found.front()->template handle<T>();
      if (found.size() > 1) {
        Log::Error(
            "[Singleton] Something went really wrong  - there should never be more than 1 "
            "singleton! Reopenning the scene might fix it.");
      } else if (found.empty()) {
        SceneObject& object = engine->CreateObject("~" + FullTypeName<T>());
        T& created = object.Add<T>();
        _instance = created.template handle<T>();
        engine->MarkPersistent(object);
        Log::Info("[Singleton] An instance of " + FullTypeName<T>() +
                  " is needed in the scene, so '" + object.Describe() +
                  "' was created to survive scene loads.");
      } else {
        Log::Info("[Singleton] Using instance already created: " + found.front()->object().name());
      }
    }
    return _instance.get();
  }

 protected:
  // Any instance going away means the application is shutting down its singletons.
  void OnDestroying() override { quittingEngine = engine().serial(); }

 private:
  // Created on first use of T's holder. Recursive, so that a T whose creation step asks for
  // Instance() finds itself instead of deadlocking.
  static std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;
    return lock;
  }
  // Whether the run is quitting: an instance was destroyed in the live engine, or in the last
  // one when none is live.
  static bool applicationIsQuitting() {
    uint64_t quitting = quittingEngine;
    if (quitting == 0) return false;
    Engine* engine = Engine::Current();
    return !engine || engine->serial() == quitting;
  }

  static inline Handle<T> _instance;
  // The serial of the engine in which an instance was destroyed; 0: none.
  static inline std::atomic<uint64_t> quittingEngine = 0;
};

}  // namespace mt
