#include "platform/engine/engine.h"

#include <algorithm>

#include "platform/log/log.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

std::atomic<Engine*> g_current = nullptr;
std::atomic<uint64_t> g_engines = 0;

// A stall (a debugger, a frozen main thread) must not move game time by seconds at once.
constexpr double kMaxGameDelta = 1.0 / 3.0;
// Scene-start steps that create objects whose steps create objects... stop somewhere.
constexpr int kMaxStartPasses = 64;

std::unique_ptr<RealClock> OrDefault(std::unique_ptr<RealClock> clock) {
  return clock ? std::move(clock) : std::make_unique<FixedStepClock>();
}

// An empty data folder has to give an empty path: joined with the file name it would become a
// relative path in the working directory.
std::filesystem::path PreferenceFile(const Device& device) {
  return device.dataFolder.empty() ? std::filesystem::path{}
                                   : device.dataFolder / "preferences.txt";
}

// Lists a parent before its children, so DestroyQueued disables and notifies components from the
// top of a tree downwards.
void CollectTree(SceneObject& root, std::vector<SceneObject*>& out) {
  out.push_back(&root);
  for (SceneObject* child : root.children()) CollectTree(*child, out);
}

}  // namespace

Engine::Engine(EngineSettings settings)
    : clock_(OrDefault(std::move(settings.clock))),
      localClock_(*clock_),
      device_(std::move(settings.device)),
      prefs_(PreferenceFile(device_)),
      random_(settings.seed),
      tasks_(time_),
      backends_(std::move(settings.backends)),
      previous_(g_current),
      serial_(++g_engines) {
  g_current = this;
  for (const auto& backend : backends_.All()) backend->Attach(*this);
  Trace::SetStampSource([] {
    Engine* engine = g_current.load();
    if (!engine) return TraceStamp{};
    return TraceStamp{engine->stampFrame_.load(), engine->stampGameTime_.load(),
                      engine->stampRealTime_.load()};
  });
}

// Shutdown runs while this engine is still current; afterwards the engine that was current at
// construction takes over again, unless another one has replaced this engine meanwhile.
Engine::~Engine() {
  Shutdown();
  if (g_current == this) g_current = previous_;
}

Engine* Engine::Current() {
  return g_current;
}

// --- Objects ---------------------------------------------------------------------------------

SceneObject& Engine::CreateObject(std::string name, SceneObject* parent) {
  auto object = std::make_shared<SceneObject>(*this, std::move(name));
  object->self_ = object;
  objects_.push_back(object);
  ++objectsVersion_;
  if (parent) object->SetParent(parent);
  return *object;
}

// Only marks and queues; the object stays in place until the next DestroyQueued, and a second
// request is ignored. Doomed reads the mark to refuse new lifecycle steps in the meantime.
void Engine::Destroy(SceneObject& object) {
  if (object.destroyQueued_) return;
  object.destroyQueued_ = true;
  destroyObjects_.push_back(object.self_);
}

void Engine::Destroy(Component& component) {
  if (component.destroyQueued_) return;
  component.destroyQueued_ = true;
  destroyComponents_.push_back(component.self_);
}

// ReplaceScene checks persistence on roots only, so a persistent object is first detached; as a
// child it would go with its root.
void Engine::MarkPersistent(SceneObject& object) {
  if (object.parent_) object.SetParent(nullptr);
  object.persistent_ = true;
}

// The batch delays creation steps until the whole copy exists, so OnCreated of the top object can
// already find its copied descendants.
SceneObject& Engine::CopyTree(const SceneObject& original, SceneObject* parent) {
  BeginBatch();
  SceneObject* copy = CopyInto(original, parent);
  EndBatch();
  return *copy;
}

SceneObject* Engine::CopyInto(const SceneObject& original, SceneObject* parent) {
  SceneObject& copy = CreateObject(original.name_, parent);
  copy.tag_ = original.tag_;
  // The flag is written directly, without an activation walk; the end of the batch checks activity
  // when it creates the components.
  copy.activeSelf_ = original.activeSelf_;
  for (const auto& component : original.components_) {
    // A component without a copy function is left out of the copy.
    if (!component->copy_) continue;
    copy.Attach(component->copy_(*component), component->copy_, nullptr);
  }
  std::vector<SceneObject*> children = original.children_;
  for (SceneObject* child : children) CopyInto(*child, &copy);
  return &copy;
}

// --- Lifecycle -------------------------------------------------------------------------------

bool Engine::Doomed(const Component& component) {
  // A mark on the component, its object or any ancestor counts, because destroying an object takes
  // the whole tree below it.
  if (component.destroyQueued_) return true;
  for (const SceneObject* object = component.object_; object; object = object->parent_)
    if (object->destroyQueued_) return true;
  return false;
}

void Engine::Attached(Component& component) {
  component.order_ = attachOrder_++;
  components_.push_back(&component);
  ++componentsVersion_;
  if (batchDepth_ > 0)
    uncreated_.push_back(component.self_);
  else if (component.object().ActiveInHierarchy())
    CreateComponent(component);
}

void Engine::EndBatch() {
  // Only the outermost batch creates: a CopyTree inside a scene builder takes the depth from 2 to
  // 1 and leaves its components pending until the scene is built.
  if (--batchDepth_ > 0) return;
  // The list is moved out because creation steps can open batches of their own and fill uncreated_
  // again. An earlier step may also have created a later entry by activating its object, hence the
  // created_ test below.
  std::vector<std::weak_ptr<Component>> pending = std::move(uncreated_);
  uncreated_.clear();
  for (const auto& weak : pending)
    if (auto component = weak.lock())
      if (!component->created_ && component->object().ActiveInHierarchy())
        CreateComponent(*component);
}

void Engine::CreateComponent(Component& component) {
  // An object marked for destruction begins no new life: no creation, enable or scene start.
  if (component.created_ || Doomed(component)) return;
  // Set before OnCreated, so a step that toggles its own object or component cannot bring about a
  // second creation.
  component.created_ = true;
  component.OnCreated();
  if (component.enabled_ && component.object().ActiveInHierarchy()) EnableComponent(component);
}

void Engine::EnableComponent(Component& component) {
  if (component.live_ || !component.created_ || Doomed(component)) return;
  component.live_ = true;
  component.OnEnabled();
  // OnEnabled may have disabled the component again, so live_ is tested once more. startQueued_
  // keeps a component that is switched off and on before its scene start from being queued twice.
  if (!component.started_ && !component.startQueued_ && component.live_) {
    component.startQueued_ = true;
    startQueue_.push_back(component.self_);
  }
}

void Engine::DisableComponent(Component& component) {
  if (!component.live_) return;
  // Cleared before the step runs, so disabling again from within OnDisabled does nothing.
  component.live_ = false;
  component.OnDisabled();
}

void Engine::ActivationChanged(SceneObject& object, bool active) {
  // An object with neither components nor children (one just made under an inactive parent,
  // as a level's thousands of parts are) has no step to run.
  if (object.components_.empty() && object.children_.empty()) return;
  // The objects whose activity in the hierarchy changes: this one and the descendants whose own
  // flags are set. Children are copied: steps may add or move objects during the walk.
  std::vector<SceneObject*> affected;
  std::vector<SceneObject*> stack{&object};
  while (!stack.empty()) {
    SceneObject* current = stack.back();
    stack.pop_back();
    affected.push_back(current);
    for (auto child = current->children_.rbegin(); child != current->children_.rend(); ++child)
      if ((*child)->activeSelf_) stack.push_back(*child);
  }
  std::vector<Handle<SceneObject>> handles;
  for (SceneObject* current : affected) handles.push_back(current->handle());
  for (const auto& handle : handles) {
    SceneObject* current = handle.get();
    if (!current || current->ActiveInHierarchy() != active) continue;  // changed again meanwhile
    std::vector<std::shared_ptr<Component>> components = current->components_;
    for (const auto& component : components) {
      if (active) {
        if (!component->created_) {
          if (batchDepth_ > 0)
            uncreated_.push_back(component);
          else
            CreateComponent(*component);
        } else if (component->enabled_) {
          EnableComponent(*component);
        }
      } else {
        DisableComponent(*component);
        tasks_.StopOwnedBy(*component, "its object was deactivated");
      }
    }
  }
}

// --- Lookup ----------------------------------------------------------------------------------

SceneObject* Engine::FindByName(std::string_view name) const {
  // objects_ is in creation order, so among equal names the oldest active object wins. One marked
  // for destruction can still be found until DestroyQueued removes it.
  for (const auto& object : objects_)
    if (object->name_ == name && object->ActiveInHierarchy()) return object.get();
  return nullptr;
}

SceneObject* Engine::FindByTag(std::string_view tag) const {
  for (const auto& object : objects_)
    if (object->tag_ == tag && object->ActiveInHierarchy()) return object.get();
  return nullptr;
}

std::vector<SceneObject*> Engine::FindAllByTag(std::string_view tag) const {
  std::vector<SceneObject*> found;
  for (const auto& object : objects_)
    if (object->tag_ == tag && object->ActiveInHierarchy()) found.push_back(object.get());
  return found;
}

SceneObject* Engine::FindPath(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view rootName = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
  SceneObject* fallback = nullptr;
  for (SceneObject* object : RootList()) {
    if (object->name_ != rootName) continue;
    SceneObject* found = rest.empty() ? object : object->Find(rest);
    if (!found) continue;
    if (found->ActiveInHierarchy()) return found;
    if (!fallback) fallback = found;
  }
  return fallback;
}

std::vector<SceneObject*> Engine::Roots() const {
  return RootList();
}

const std::vector<SceneObject*>& Engine::RootList() const {
  // Asked for every frame (the interface walk, the pointer's targets, paths): the list is kept
  // until an object is created, destroyed or moved to another parent.
  if (rootsVersion_ != objectsVersion_) {
    roots_.clear();
    for (const auto& object : objects_)
      if (!object->parent_) roots_.push_back(object.get());
    rootsVersion_ = objectsVersion_;
  }
  return roots_;
}

// --- Scenes ----------------------------------------------------------------------------------

void Engine::RegisterScene(std::string name, int buildNumber, SceneBuilder builder) {
  scenes_.push_back({std::move(name), buildNumber, std::move(builder)});
}

bool Engine::HasScene(std::string_view name) const {
  return SceneNamed(name) != nullptr;
}

const Engine::Scene* Engine::SceneNamed(std::string_view name) const {
  for (const Scene& scene : scenes_)
    if (scene.name == name) return &scene;
  return nullptr;
}

bool Engine::LoadScene(std::string_view name) {
  const Scene* scene = SceneNamed(name);
  if (!scene) {
    Log::Error("Scene '" + std::string(name) + "' cannot be loaded: it is not registered");
    return false;
  }
  // There is one pending slot, so a later request replaces an earlier one. The current frame
  // number lets the load happen at the end of this very frame if its load step is still ahead.
  pendingLoad_ = {scene, time_.frame, nullptr};
  return true;
}

bool Engine::LoadScene(int buildNumber) {
  for (const Scene& scene : scenes_) {
    if (scene.buildNumber == buildNumber) {
      pendingLoad_ = {&scene, time_.frame, nullptr};
      return true;
    }
  }
  Log::Error("Scene with build number " + std::to_string(buildNumber) +
             " cannot be loaded: it is not registered");
  return false;
}

SceneLoad Engine::LoadSceneAsync(std::string_view name) {
  auto done = std::make_shared<bool>(false);
  const Scene* scene = SceneNamed(name);
  if (!scene) {
    Log::Error("Scene '" + std::string(name) + "' cannot be loaded: it is not registered");
    return SceneLoad(done);
  }
  // Requested in frame 10, the load waits until the end of frame 11. Frame sets the shared flag
  // once the new scene is built.
  pendingLoad_ = {scene, time_.frame + 1, done};
  return SceneLoad(done);
}

void Engine::ReplaceScene(const Scene& scene) {
  for (const auto& object : objects_)
    if (!object->parent_ && !object->persistent_) Destroy(*object);
  DestroyQueued();
  BeginBatch();
  activeScene_ = scene.name;
  ++sceneLoads_;
  Trace::Emit("scene", {{"name", scene.name}, {"build", scene.buildNumber}});
  scene.builder(*this);
  EndBatch();
  DestroyQueued();  // what the new scene's creation steps marked (a duplicate) goes before its
                    // first frame
}

// --- Time and delayed calls ------------------------------------------------------------------

void Engine::SetTimeScale(double scale) {
  // Negative scales become 0, so game time can stand still but not run backwards.
  time_.timeScale = scale < 0 ? 0 : scale;
}

void Engine::CallLater(Component& component, const std::string& operation, double seconds) {
  if (!Operations::Has(component, operation)) {
    Log::Warning("'" + operation + "' is not an operation of '" + component.object().name() +
                 "'; nothing will be called");
    return;
  }
  // The due time is in game time, so a time scale of 0 holds the call back. With 0 seconds, a call
  // made from OnFrame runs later in the same frame.
  calls_.push_back({component.self_, operation, time_.gameTime + seconds, callSequence_++});
}

void Engine::CancelCalls(const Component& component, const std::string& operation) {
  std::erase_if(calls_, [&](const DelayedCall& call) {
    auto target = call.target.lock();
    // Entries whose target no longer exists are dropped along the way; an empty operation name
    // matches every operation.
    return (!target || target.get() == &component) &&
           (operation.empty() || call.operation == operation);
  });
}

void Engine::RunDueCalls() {
  std::vector<DelayedCall> due;
  std::erase_if(calls_, [&](DelayedCall& call) {
    // The small tolerance keeps rounding in the summed frame times from pushing a call into the
    // next frame.
    if (call.dueGameTime > time_.gameTime + 1e-9) return false;
    due.push_back(std::move(call));
    return true;
  });
  // Due times 1.0, 0.5 and 1.0 with sequences 3, 4 and 5 run as 4, 3, 5. All were taken out of
  // calls_ beforehand, so a call that an operation adds waits for the next frame, even with no
  // delay.
  std::sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) {
    return a.dueGameTime != b.dueGameTime ? a.dueGameTime < b.dueGameTime : a.sequence < b.sequence;
  });
  for (const DelayedCall& call : due)
    if (auto target = call.target.lock()) Operations::Invoke(*target, call.operation);
}

// --- Frame -----------------------------------------------------------------------------------

int Engine::AddPhaseHook(FramePhase phase, PhaseHook hook) {
  if (!hook) return 0;
  EventToken token = hooks_[size_t(phase)].Add(std::move(hook));
  return int(token * kFramePhases + EventToken(phase));
}

void Engine::RemovePhaseHook(int id) {
  if (id <= 0) return;
  hooks_[size_t(id % kFramePhases)].Remove(EventToken(id / kFramePhases));
}

void Engine::RunHooks(FramePhase phase) {
  hooks_[size_t(phase)].Raise();
}

void Engine::RunSceneStarts() {
  for (int pass = 0; pass < kMaxStartPasses && !startQueue_.empty(); ++pass) {
    std::vector<std::weak_ptr<Component>> queue = std::move(startQueue_);
    startQueue_.clear();
    for (const auto& weak : queue) {
      auto component = weak.lock();
      if (!component) continue;
      component->startQueued_ = false;
      if (component->started_ || !component->live_ || Doomed(*component)) continue;
      component->started_ = true;
      AddFrameStep(*component);
      component->OnSceneStart();
    }
  }
}

void Engine::AddFrameStep(Component& component) {
  // Most components start in the order they were attached: then it goes at the end.
  if (frameSteps_.empty() || frameSteps_.back()->order_ < component.order_) {
    frameSteps_.push_back(&component);
    return;
  }
  auto at = std::upper_bound(
      frameSteps_.begin(), frameSteps_.end(), component.order_,
      [](uint64_t order, const Component* other) { return order < other->order_; });
  frameSteps_.insert(at, &component);
}

void Engine::RunFrameSteps() {
  // Only started components are in the list (those on objects never activated are not
  // visited), and none start during the pass. A component whose step is the empty one leaves
  // the list after its first call.
  size_t count = frameSteps_.size();
  bool dropped = false;
  for (size_t i = 0; i < count; ++i) {
    Component* component = frameSteps_[i];
    if (!component || !component->live_) continue;
    component->OnFrame();
    if (component->noFrameStep_) {
      frameSteps_[i] = nullptr;
      dropped = true;
    }
  }
  if (dropped) std::erase(frameSteps_, nullptr);
}

void Engine::Frame() {
  time_.frame += 1;
  double now = clock_->FrameStart();
  // A clock that steps back gives a delta of 0 instead of a negative one.
  time_.realDelta = std::max(0.0, now - time_.realTime);
  time_.realTime = now;
  // The cap applies before the scale: after a stall of 2 seconds at scale 2, game time moves by
  // 2/3 of a second while realDelta stays 2.
  time_.gameDelta = std::min(time_.realDelta, kMaxGameDelta) * time_.timeScale;
  time_.gameTime += time_.gameDelta;
  // Copies for the trace stamp source, taken before any step so that traces from this frame carry
  // its number and times.
  stampFrame_ = time_.frame;
  stampGameTime_ = time_.gameTime;
  stampRealTime_ = time_.realTime;

  // Marked for destruction after the last frame's destruction phase (while drawing, between
  // frames): gone before any step of this frame.
  DestroyQueued();
  pointer_.BeginFrame();
  RunHooks(FramePhase::Input);
  RunHooks(FramePhase::Network);
  // Drained after the Input and Network hooks, so work they post runs in this frame, ahead of
  // scene starts and frame steps.
  queue_->Drain();
  RunSceneStarts();
  RunFrameSteps();
  tasks_.ResumeDue();
  RunDueCalls();
  RunHooks(FramePhase::Tweens);
  DestroyQueued();
  if (pendingLoad_.scene && time_.frame >= pendingLoad_.notBeforeFrame) {
    // The slot is emptied before the scene is built, so a load requested by the builder or a
    // creation step is kept and runs at the end of the next frame.
    PendingLoad load = std::move(pendingLoad_);
    pendingLoad_ = {};
    ReplaceScene(*load.scene);
    if (load.done) *load.done = true;
  }
  RunHooks(FramePhase::Draw);
  prefs_.Flush();
}

// --- Destruction -----------------------------------------------------------------------------

void Engine::DestroyQueued() {
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    std::vector<std::weak_ptr<SceneObject>> objects = std::move(destroyObjects_);
    std::vector<std::weak_ptr<Component>> loose = std::move(destroyComponents_);
    destroyObjects_.clear();
    destroyComponents_.clear();

    // Everything that goes in this round: whole trees, and single components.
    std::vector<SceneObject*> trees;
    for (const auto& weak : objects)
      if (auto object = weak.lock()) {
        // A tree whose ancestor also goes is handled with that ancestor.
        bool covered = false;
        for (SceneObject* p = object->parent_; p && !covered; p = p->parent_)
          covered = p->destroyQueued_;
        if (!covered) CollectTree(*object, trees);
      }
    // Whatever goes is marked, so that the lists below are swept in one pass each.
    std::vector<std::shared_ptr<Component>> doomed;
    for (SceneObject* object : trees) {
      object->going_ = true;
      for (const auto& component : object->components_) {
        component->going_ = true;
        doomed.push_back(component);
      }
    }
    for (const auto& weak : loose)
      if (auto component = weak.lock(); component && !component->going_) {
        component->going_ = true;
        doomed.push_back(std::move(component));
      }

    for (const auto& component : doomed) DisableComponent(*component);
    for (const auto& component : doomed)
      if (component->created_) component->OnDestroying();

    if (!doomed.empty())
      tasks_.StopOwnedByAny([](const Component& c) { return c.going_; },
                            "its component was destroyed");
    auto goes = [](const Component* c) { return c->going_; };
    std::erase_if(components_, goes);
    std::erase_if(frameSteps_, goes);
    ++componentsVersion_;
    // A going object loses all its components at once; another only its doomed ones.
    for (const auto& component : doomed)
      if (!component->object_->going_) {
        std::erase(component->object_->components_, component);
        component->object_->ComponentsChanged();
      }
    for (SceneObject* object : trees) {
      object->components_.clear();
      object->ComponentsChanged();
    }

    for (SceneObject* object : trees)
      if (object->parent_ && !object->parent_->going_)
        std::erase(object->parent_->children_, object);
    // Releasing the last owners: handles to these read as absent from here on.
    std::erase_if(objects_, [](const auto& object) { return object->going_; });
    // A component someone still holds is out of every list now; its mark is not for the next
    // round. (The objects that went are freed.)
    for (const auto& component : doomed) component->going_ = false;
    ++objectsVersion_;
  }
}

// --- Application events ----------------------------------------------------------------------

void Engine::Broadcast(const std::function<void(Component&)>& step) {
  // Weak references to the live components are collected first because steps may attach or destroy
  // others. Liveness is tested again before each call, so one disabled by an earlier step is
  // skipped.
  std::vector<std::weak_ptr<Component>> targets;
  for (Component* component : components_)
    if (component && component->live_) targets.push_back(component->self_);
  for (const auto& weak : targets)
    if (auto component = weak.lock(); component && component->live_) step(*component);
}

void Engine::SetAppPaused(bool paused) {
  Broadcast([paused](Component& c) { c.OnAppPause(paused); });
}

void Engine::SetAppFocus(bool focused) {
  Broadcast([focused](Component& c) { c.OnAppFocus(focused); });
}

void Engine::Quit() {
  if (quitRequested_) return;
  // Set before the broadcast, so OnAppQuit may call Quit again without repeating it. Nothing is
  // destroyed here; that is left to Shutdown.
  quitRequested_ = true;
  Broadcast([](Component& c) { c.OnAppQuit(); });
}

void Engine::Shutdown() {
  queue_->Close();  // nothing posted reaches an engine that is going
  for (const auto& object : objects_)
    if (!object->parent_) Destroy(*object);
  DestroyQueued();
  tasks_.StopAll();
  calls_.clear();
  // The phase hooks, then the services (tweens, colliders, downloads...) go now, while this
  // engine is still the current one, so whatever they report is stamped with its last frame.
  std::array<Event<>, kFramePhases> hooks = std::move(hooks_);
  for (Event<>& phase : hooks_) phase.Clear();
  for (Event<>& phase : hooks) phase.Clear();
  services_.EndAll();
  if (!backendsDetached_) {
    backendsDetached_ = true;
    auto all = backends_.All();
    for (auto backend = all.rbegin(); backend != all.rend(); ++backend) (*backend)->Detach(*this);
  }
  prefs_.Flush();
}

}  // namespace mt
