// Scene objects: named, tagged nodes of the scene tree that carry components.
//
// An object is active in the hierarchy when its own active flag and every ancestor's are set.
// Objects are created through the Engine and owned by it; keep a Handle to refer to one.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"

namespace mt {

class Engine;

class SceneObject {
 public:
  SceneObject(Engine& engine, std::string name);
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  Engine& engine() const { return engine_; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  // The object's text form in log lines: "name (SceneObject)".
  std::string Describe() const { return name_ + " (SceneObject)"; }

  bool activeSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;
  // Runs enable (and creation the first time) or disable on the components of every object
  // whose activity in the hierarchy changes; deactivation also ends their tasks.
  void SetActive(bool active);

  SceneObject* parent() const { return parent_; }
  const std::vector<SceneObject*>& children() const { return children_; }
  void SetParent(SceneObject* parent);
  // The object's place among its parent's children (0 first; a root reads 0). Setting it moves
  // the object there, clamped to the children's range; a root is left where it is.
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  // A descendant by a path of names, "Panel/Buttons/Play"; nullptr when there is none.
  SceneObject* Find(std::string_view path) const;
  // "Root/Panel/Play", the names from the root down.
  std::string Path() const;

  bool persistent() const { return persistent_; }
  bool destroyQueued() const { return destroyQueued_; }

  // Attaches a new component. On an active object outside a scene build its creation and enable
  // steps run before this returns; otherwise when the object (or the build) becomes active.
  template <class T, class... Args>
  requires std::is_base_of_v<Component, T> T& Add(Args&&... args) {
    auto component = std::make_shared<T>(std::forward<Args>(args)...);
    T& result = *component;
    Attach(
        component,
        [](const Component& original) -> std::shared_ptr<Component> {
          return std::make_shared<T>(static_cast<const T&>(original));
        },
        RegisterOperationsOnce<T>);
    return result;
  }

  // The object's first component that is a T, or nullptr. Each answer is remembered by type
  // until the object's components change, so a look-up made every frame (a rectangle's parent,
  // a card's image) costs a short scan of pointers rather than a cast of every component.
  template <class T>
  T* Get() const {
    const std::type_info* type = &typeid(T);
    for (const auto& [known, match] : lookups_)
      if (known == type) return static_cast<T*>(match);
    T* found = nullptr;
    for (const auto& component : components_)
      if ((found = dynamic_cast<T*>(component.get()))) break;
    lookups_.emplace_back(type, found);
    return found;
  }
  template <class T>
  std::vector<T*> GetAll() const {
    std::vector<T*> found;
    for (const auto& component : components_)
      if (auto* match = dynamic_cast<T*>(component.get())) found.push_back(match);
    return found;
  }
  // This object's component of type T, or the first one among its descendants (depth first).
  template <class T>
  T* GetInTree() const {
    if (T* own = Get<T>()) return own;
    for (SceneObject* child : children_)
      if (T* found = child->GetInTree<T>()) return found;
    return nullptr;
  }
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  Handle<SceneObject> handle() const { return Handle<SceneObject>(self_); }

 private:
  friend class Engine;
  using CopyFn = std::shared_ptr<Component> (*)(const Component&);

  template <class T>
  static void RegisterOperationsOnce() {
    if constexpr (requires { T::RegisterOperations(); }) {
      static const bool registered = (T::RegisterOperations(), true);
      (void)registered;
    }
  }
  void Attach(std::shared_ptr<Component> component, CopyFn copy, void (*registerOperations)());
  // Called whenever components_ changes: the remembered look-ups no longer hold.
  void ComponentsChanged() { lookups_.clear(); }

  Engine& engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool persistent_ = false;
  bool destroyQueued_ = false;
  bool going_ = false;  // goes, with its tree, in the destruction round running
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  std::vector<std::shared_ptr<Component>> components_;
  mutable std::vector<std::pair<const std::type_info*, void*>> lookups_;  // see Get
  std::weak_ptr<SceneObject> self_;
};

}  // namespace mt
