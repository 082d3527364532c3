// The engine: owns the scene objects, runs the lifecycle, loads scenes and drives the frame.
//
// One Frame() call is one iteration, in this order:
//   1. pointer input           7. due named invocations
//   2. network polling         8. tweens and their completions
//   3. the main-thread queue   9. end-of-frame destruction, then scene replacement
//   4. scene-start steps      10. drawing
//   5. per-frame steps        11. flushing the preference store if it changed
//   6. task resumption
// Phases 2, 8 and 10 belong to other parts of the platform, which hook themselves in.
// Everything runs on the calling (main) thread; Frame() never loops inside. Other threads reach
// the game only through the main-thread queue (Post, main_queue.h).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/device/device.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/main_queue.h"
#include "platform/engine/operations.h"
#include "platform/engine/random.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/services.h"
#include "platform/engine/task.h"
#include "platform/engine/time.h"
#include "platform/input/pointer.h"
#include "platform/prefs/prefs.h"

namespace mt {

// How an engine is set up. Defaults suit a unit test: a fixed-step clock, no data folder (the
// preference store stays in memory), seed 0, and no backends: nothing drawn, silence, links
// only recorded (see services.h).
struct EngineSettings {
  std::unique_ptr<RealClock> clock;  // null: FixedStepClock at 1/60 s
  Device device;
  uint32_t seed = 0;
  BackendDefinition backends;
};

// The progress of an asynchronous scene load; done once the new scene has replaced the old.
class SceneLoad {
 public:
  SceneLoad() = default;
  explicit SceneLoad(std::shared_ptr<bool> done) : done_(std::move(done)) {}
  bool done() const { return done_ && *done_; }
  bool valid() const { return done_ != nullptr; }

 private:
  std::shared_ptr<bool> done_;
};

enum class FramePhase { Input, Network, Tweens, Draw };
constexpr int kFramePhases = 4;

class Engine {
 public:
  explicit Engine(EngineSettings settings = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The live engine (the one most recently created and not yet destroyed), for code that is
  // reached without a component at hand, such as singleton holders.
  static Engine* Current();
  // This engine's number among the engines the process has made, from 1: what is kept outside
  // an engine for the live one (a holder's state, a counter) tells a new engine by it.
  uint64_t serial() const { return serial_; }

  // --- Objects -------------------------------------------------------------------------------
  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
  // Deferred to the end of the frame: until then the object still runs the per-frame steps and
  // tasks of that frame, but no creation, enable or scene-start step. Marked after the frame's
  // destruction phase (while drawing, between frames), it goes before the next frame's steps.
  void Destroy(SceneObject& object);
  void Destroy(Component& component);
  // A root object that survives scene replacement. A child is moved to the root first.
  void MarkPersistent(SceneObject& object);
  // Copies an object tree with its components (configuration fields copied, lifecycle afresh).
  // The copies get creation and enable before this returns, and scene start before the next
  // per-frame pass.
  SceneObject& CopyTree(const SceneObject& original, SceneObject* parent = nullptr);

  // Whether a component is a T, remembered for each component class met: a look-up by the
  // class's identity costs a fraction of a dynamic_cast that fails, which a scan over every
  // component of a large scene (a list of thousands of cards) would otherwise pay for each.
  template <class T>
  static bool IsA(const Component& component) {
    thread_local std::unordered_map<const std::type_info*, bool> known;
    const std::type_info* type = &typeid(component);
    auto found = known.find(type);
    if (found == known.end())
      found = known.emplace(type, dynamic_cast<const T*>(&component) != nullptr).first;
    return found->second;
  }

  // Every attached component that is a T, in attach order, active or not. The list is kept
  // until a component is attached or destroyed, so that a look-up made every frame (the
  // camera, the sprites) walks only the components of its type.
  template <class T>
  const std::vector<Component*>& OfType() const {
    TypeList& list = typeLists_[&typeid(T)];
    if (list.version != componentsVersion_) {
      list.components.clear();
      for (Component* component : components_)
        if (component && IsA<T>(*component)) list.components.push_back(component);
      list.version = componentsVersion_;
    }
    return list.components;
  }

  // --- Lookup (active objects only, in creation order) ----------------------------------------
  template <class T>
  T* FindFirst() const {
    for (Component* component : OfType<T>())
      if (!component->object().destroyQueued() && component->object().ActiveInHierarchy())
        return dynamic_cast<T*>(component);
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindAll() const {
    std::vector<T*> found;
    for (Component* component : OfType<T>())
      if (!component->object().destroyQueued() && component->object().ActiveInHierarchy())
        found.push_back(dynamic_cast<T*>(component));
    return found;
  }
  SceneObject* FindByName(std::string_view name) const;
  SceneObject* FindByTag(std::string_view tag) const;
  std::vector<SceneObject*> FindAllByTag(std::string_view tag) const;
  // An object by its path of names from a root ("MainMenu/Play"), active or not; an active
  // match is preferred when several roots share the first name.
  SceneObject* FindPath(std::string_view path) const;
  std::vector<SceneObject*> Roots() const;
  size_t objectCount() const { return objects_.size(); }

  // --- Scenes --------------------------------------------------------------------------------
  using SceneBuilder = std::function<void(Engine&)>;
  void RegisterScene(std::string name, int buildNumber, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  // Replaces every non-persistent object with the scene at the end of this frame. An unknown
  // scene is an error in the log and changes nothing.
  bool LoadScene(std::string_view name);
  bool LoadScene(int buildNumber);
  // Replaces the scene at the end of the next frame; the returned load reports done after it.
  SceneLoad LoadSceneAsync(std::string_view name);
  const std::string& activeScene() const { return activeScene_; }
  // How many times a scene has replaced the one before (a reload of the same scene counts).
  uint64_t sceneLoads() const { return sceneLoads_; }

  // --- Time ----------------------------------------------------------------------------------
  const FrameTime& time() const { return time_; }
  void SetTimeScale(double scale);
  RealClock& realClock() { return *clock_; }
  LocalClock& localClock() { return localClock_; }

  // --- Services ------------------------------------------------------------------------------
  TaskScheduler& tasks() { return tasks_; }
  PreferenceStore& prefs() { return prefs_; }
  Pointer& pointer() { return pointer_; }
  Device& device() { return device_; }
  Random& random() { return random_; }
  // One object per type, made on first use and ended at shutdown (services.h).
  ServiceContext& services() { return services_; }
  const ServiceContext& services() const { return services_; }
  const BackendDefinition& backends() const { return backends_; }

  // Invokes a named operation on the component after `seconds` of game time.
  void CallLater(Component& component, const std::string& operation, double seconds);
  void CancelCalls(const Component& component, const std::string& operation = {});

  // --- The main-thread queue (main_queue.h) --------------------------------------------------
  // Any thread: runs `call` on the main thread in the next queue phase (3) of a frame.
  void Post(std::function<void()> call) { queue_->Post(std::move(call)); }
  // Any thread: runs `call` with the target in the next queue phase, unless by then the target
  // is destroyed or marked for destruction; then the call is dropped. Copy the handle on the main
  // thread; copies of it may then be passed to and used from any thread.
  template <class T>
  void Post(Handle<T> target, std::function<void(T&)> call) {
    queue_->Post([target = std::move(target), call = std::move(call)] {
      if (T* live = target.get(); live && !Doomed(*live)) call(*live);
    });
  }
  // The queue itself, for a thread that may outlive this engine: after shutdown it drops posts.
  const std::shared_ptr<MainThreadQueue>& mainQueue() const { return queue_; }

  // --- Frame ---------------------------------------------------------------------------------
  void Frame();
  // Hooks run in the order they were added, by the rule of Event<> (event.h): a hook removed
  // during its phase before its turn is not called, one added then first runs in the next frame.
  using PhaseHook = std::function<void()>;
  int AddPhaseHook(FramePhase phase, PhaseHook hook);
  void RemovePhaseHook(int id);

  // --- Application events --------------------------------------------------------------------
  void SetAppPaused(bool paused);
  void SetAppFocus(bool focused);
  // Runs every component's quit step and asks the main loop to stop after this frame.
  void Quit();
  bool quitRequested() const { return quitRequested_; }
  // Destroys everything, persistent objects included, running disable and destruction steps,
  // lets go of every phase hook, ends the services, then detaches the backends (services.h).
  void Shutdown();

 private:
  friend class SceneObject;
  friend class Component;

  struct Scene {
    std::string name;
    int buildNumber;
    SceneBuilder builder;
  };
  struct PendingLoad {
    const Scene* scene = nullptr;
    int64_t notBeforeFrame = 0;
    std::shared_ptr<bool> done;
  };
  struct DelayedCall {
    std::weak_ptr<Component> target;
    std::string operation;
    double dueGameTime;
    uint64_t sequence;
  };

  // The component, or its object or an ancestor of it, is marked for destruction.
  static bool Doomed(const Component& component);
  void Attached(Component& component);
  void ActivationChanged(SceneObject& object, bool active);
  void CreateComponent(Component& component);
  void EnableComponent(Component& component);
  void DisableComponent(Component& component);
  void BeginBatch() { ++batchDepth_; }
  void EndBatch();
  void RunSceneStarts();
  void AddFrameStep(Component& component);  // into frameSteps_, by attach order
  void RunFrameSteps();
  void RunDueCalls();
  void RunHooks(FramePhase phase);
  void DestroyQueued();
  void ReplaceScene(const Scene& scene);
  void Broadcast(const std::function<void(Component&)>& step);
  const Scene* SceneNamed(std::string_view name) const;
  SceneObject* CopyInto(const SceneObject& original, SceneObject* parent);

  std::unique_ptr<RealClock> clock_;
  FrameTime time_;
  LocalClock localClock_;
  Device device_;
  PreferenceStore prefs_;
  Pointer pointer_;
  Random random_;
  TaskScheduler tasks_;
  BackendDefinition backends_;

  std::vector<std::shared_ptr<SceneObject>> objects_;  // creation order
  std::vector<Component*> components_;                 // attach order; nullptr once destroyed
  // The components a frame steps, in attach order: each one from its scene start until its first
  // step shows it has none.
  std::vector<Component*> frameSteps_;
  // Counts the changes of which objects are roots; Roots() rebuilds its list when it moves.
  uint64_t objectsVersion_ = 1;
  mutable uint64_t rootsVersion_ = 0;
  mutable std::vector<SceneObject*> roots_;
  const std::vector<SceneObject*>& RootList() const;  // roots_, brought up to date
  // Counts the changes of components_; the lists of OfType are rebuilt when it moves.
  uint64_t componentsVersion_ = 1;
  struct TypeList {
    uint64_t version = 0;
    std::vector<Component*> components;
  };
  mutable std::unordered_map<const std::type_info*, TypeList> typeLists_;
  std::vector<std::weak_ptr<Component>> startQueue_;
  std::vector<std::weak_ptr<Component>> uncreated_;  // attached during a batch
  std::vector<std::weak_ptr<SceneObject>> destroyObjects_;
  std::vector<std::weak_ptr<Component>> destroyComponents_;
  std::vector<DelayedCall> calls_;
  uint64_t callSequence_ = 0;
  uint64_t attachOrder_ = 0;
  int batchDepth_ = 0;

  std::vector<Scene> scenes_;
  std::string activeScene_;
  uint64_t sceneLoads_ = 0;
  PendingLoad pendingLoad_;

  // Each phase's hooks, raised when the phase runs. A hook's id is its token in its phase's
  // list times kFramePhases plus the phase.
  std::array<Event<>, kFramePhases> hooks_;
  ServiceContext services_{*this};
  std::shared_ptr<MainThreadQueue> queue_ = std::make_shared<MainThreadQueue>();
  bool quitRequested_ = false;
  bool backendsDetached_ = false;
  Engine* previous_ = nullptr;
  uint64_t serial_ = 0;
  // The current frame's stamp, readable from the watchdog thread.
  std::atomic<int64_t> stampFrame_ = 0;
  std::atomic<double> stampGameTime_ = 0, stampRealTime_ = 0;
};

// The usual way for a service type to be reached: T::Of(engine) makes it on first use,
// T::Find(engine) never does. T is constructible from Engine&.
template <class T>
class EngineService {
 public:
  static T& Of(Engine& engine) { return engine.services().template Get<T>(); }
  static T* Find(const Engine& engine) { return engine.services().template Find<T>(); }
};

}  // namespace mt
