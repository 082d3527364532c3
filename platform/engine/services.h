// The engine's services and backends: one way to plug things into an engine.
//
// A service is one object of its type per engine (the tween runner, the collider index, the
// click router, the HTTP poller, the sound output...), made on first use and ended with its
// engine:
//
//   class TweenRunner : public EngineService<TweenRunner> {
//    public:
//     explicit TweenRunner(Engine& engine);   // may hook itself into a frame phase
//   };
//   TweenRunner::Of(engine).Start(...);        // made now if it is not there yet
//   if (auto* router = ClickRouter::Find(engine)) ...   // never makes one
//
// A backend is what answers the engine's calls to the outside world: the screen, the speakers,
// the system's link handler. The engine settings name them in one definition (BackendDefinition,
// below); a field left empty means that folder's default: nothing drawn, silence, links only
// recorded. A test or the driver chooses the window, the mixer or nothing in that one place:
//
//   EngineSettings settings;
//   settings.backends.render = std::make_shared<OffscreenBackend>();
//   settings.backends.sound = mixer;   // a std::shared_ptr<MixerSoundBackend>
//   Engine engine(std::move(settings));
//
// Order of ending (Engine::Shutdown): every object's disable and destruction steps, then the
// tasks, the delayed calls and the phase hooks, then the services in reverse order of creation
// (a service made by another's constructor ends after it), then each backend's Detach in
// reverse order of the definition's fields. The backends themselves are released with the
// engine. Everything here is for the main thread.
#pragma once

#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace mt {

class Engine;

// A backend's link to the engine it serves. Attach runs when the engine is made (a backend
// that draws or steps every frame hooks itself into a frame phase there); Detach at shutdown.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual void Attach(Engine& /*engine*/) {}
  virtual void Detach(Engine& /*engine*/) {}
};

// One named backend of the definition: a shared pointer to the interface T, which also keeps
// the Backend base, taken where the concrete type is known, so that the engine can attach
// backends whose interfaces it never sees.
template <class T>
class BackendSlot {
 public:
  BackendSlot() = default;
  template <class U>
  BackendSlot(std::shared_ptr<U> backend)  // NOLINT(google-explicit-constructor): a slot is
      : typed_(backend), base_(std::move(backend)) {}  // assigned like the pointer it holds
  T* get() const { return typed_.get(); }
  T* operator->() const { return typed_.get(); }
  explicit operator bool() const { return typed_ != nullptr; }
  const std::shared_ptr<Backend>& base() const { return base_; }

 private:
  std::shared_ptr<T> typed_;
  std::shared_ptr<Backend> base_;
};

class RenderBackend;
class SoundBackend;
class LinkBackend;

// The backends of one engine. The engine's own interfaces have a field each; empty means its
// default. A later folder plugs in a backend of its own interface without touching the engine:
//
//   settings.backends.Set<VibrationBackend>(std::make_shared<SilentVibration>());
//   if (auto* motor = engine.backends().Get<VibrationBackend>()) motor->Vibrate(0.2);
class BackendDefinition {
 public:
  BackendSlot<RenderBackend> render;  // platform/render: empty, nothing is drawn
  BackendSlot<SoundBackend> sound;    // platform/audio: empty, silent
  BackendSlot<LinkBackend> links;     // platform/links: empty, links are only recorded

  // The backend of interface T, replacing an earlier one of that interface.
  template <class T, class U>
  void Set(std::shared_ptr<U> backend) {
    static_assert(std::is_base_of_v<T, U> && std::is_base_of_v<Backend, U>);
    for (Other& other : others_)
      if (other.type == typeid(T)) {
        other.typed = std::static_pointer_cast<T>(backend);
        other.base = std::move(backend);
        return;
      }
    others_.push_back({typeid(T), std::static_pointer_cast<T>(backend), std::move(backend)});
  }
  // The backend of interface T, or nullptr when none was set.
  template <class T>
  T* Get() const {
    for (const Other& other : others_)
      if (other.type == typeid(T)) return static_cast<T*>(other.typed.get());
    return nullptr;
  }

  // Every backend set: the fields in order, then the others in the order they were set. This is
  // the order of Attach; Detach runs in reverse.
  std::vector<std::shared_ptr<Backend>> All() const {
    std::vector<std::shared_ptr<Backend>> all;
    for (const auto* base : {&render.base(), &sound.base(), &links.base()})
      if (*base) all.push_back(*base);
    for (const Other& other : others_) all.push_back(other.base);
    return all;
  }

 private:
  struct Other {
    std::type_index type;
    std::shared_ptr<void> typed;  // the backend as its interface T
    std::shared_ptr<Backend> base;
  };
  std::vector<Other> others_;
};

// The services of one engine, by type.
class ServiceContext {
 public:
  explicit ServiceContext(Engine& engine) : engine_(engine) {}
  ServiceContext(const ServiceContext&) = delete;
  ServiceContext& operator=(const ServiceContext&) = delete;
  ~ServiceContext() { EndAll(); }

  // The engine's T, made from the engine now if there is none (T(Engine&)).
  template <class T>
  T& Get() {
    if (T* found = Find<T>()) return *found;
    auto holder = std::make_unique<Holder<T>>(engine_);  // may make other services first
    T& service = holder->value;
    entries_.push_back({typeid(T), std::move(holder)});
    return service;
  }
  // The engine's T if one was made, else nullptr; never makes one.
  template <class T>
  T* Find() const {
    for (const Entry& entry : entries_)
      if (entry.type == typeid(T)) return &static_cast<Holder<T>*>(entry.holder.get())->value;
    return nullptr;
  }
  size_t count() const { return entries_.size(); }
  // Ends every service, the newest first; a service made while others end is ended too.
  void EndAll() {
    while (!entries_.empty()) {
      std::unique_ptr<HolderBase> last = std::move(entries_.back().holder);
      entries_.pop_back();
      last.reset();
    }
  }

 private:
  struct HolderBase {
    virtual ~HolderBase() = default;
  };
  template <class T>
  struct Holder : HolderBase {
    explicit Holder(Engine& engine) : value(engine) {}
    T value;
  };
  struct Entry {
    std::type_index type;
    std::unique_ptr<HolderBase> holder;
  };
  Engine& engine_;
  std::vector<Entry> entries_;
};

}  // namespace mt
