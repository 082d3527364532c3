// Named operations: a component type registers its operations by name once, and three things
// resolve names through this one registry: delayed invocation (Component::CallLater), event hook
// lists (a target object plus an operation name) and button bindings.
//
//   struct Door : Component {
//     static void RegisterOperations() { Operations::Register<Door>("Open", &Door::Open); }
//     void Open();
//   };
//
// RegisterOperations runs the first time a component of the type is attached.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"

namespace mt {

class SceneObject;

// The argument a binding may pass to an operation that takes one.
using OperationArgument = std::variant<std::monostate, int, float, std::string>;

class Operations {
 public:
  using Call = std::function<void(Component&, const OperationArgument&)>;

  template <class T>
  static void Register(const std::string& name, void (T::*operation)()) {
    Add(
        name,
        [operation](Component& c, const OperationArgument&) { (static_cast<T&>(c).*operation)(); },
        [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
  }
  template <class T, class A>
  requires(std::is_same_v<A, int> || std::is_same_v<A, float> ||
           std::is_same_v<A, std::string>) static void Register(const std::string& name,
                                                                void (T::*operation)(A)) {
    Add(
        name,
        [operation](Component& c, const OperationArgument& argument) {
          const A* value = std::get_if<A>(&argument);
          (static_cast<T&>(c).*operation)(value ? *value : A{});
        },
        [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
  }

  // Whether the component's type (or a base of it) has the operation.
  static bool Has(const Component& component, const std::string& name);
  // Runs the operation; false when the component has none of that name.
  static bool Invoke(Component& component, const std::string& name,
                     const OperationArgument& argument = {});
  // Runs the operation on the first component of the object that has it; false when none has.
  static bool InvokeOn(SceneObject& object, const std::string& name,
                       const OperationArgument& argument = {});

 private:
  static void Add(const std::string& name, Call call, bool (*accepts)(const Component&));
};

// One entry of an event hook list: the target object and the operation to run on it.
struct HookBinding {
  Handle<SceneObject> target;
  std::string operation;
  OperationArgument argument;
};

// An event hook list: bindings invoked in order, then the listeners in order; an empty list does
// nothing. A binding whose target is gone or has no such operation is skipped with a warning.
//
//   HookList::Id id = rewarded.AddListener([this] { GrantReward(); });
//   ...
//   rewarded.Remove(id);   // also from inside a listener while the list runs
//
// Removing is safe while the list runs: an entry removed then is not called if its turn has not
// come, and one added then is first called by the next Invoke. The list (or its owner) may even
// be destroyed by one of its own listeners; the rest of that run is then skipped. A copy (a
// component copied from a template) has copies of the entries under the same ids, independent of
// the original.
class HookList {
 public:
  using Id = uint64_t;  // never 0

  HookList() = default;
  ~HookList() { Clear(); }  // a run in progress calls none of the rest
  HookList(const HookList& other);
  HookList& operator=(const HookList& other);
  HookList(HookList&&) noexcept = default;
  HookList& operator=(HookList&& other) noexcept;

  Id Add(HookBinding binding);
  // A plain callback, for code that wires a listener directly.
  Id AddListener(std::function<void()> listener);
  // Takes the binding or listener out; false when the id is not (or no longer) in the list.
  bool Remove(Id id);
  // Takes every listener out; the bindings stay.
  void RemoveListeners();
  void Clear();
  bool empty() const { return bindings_.empty() && listeners_.empty(); }
  size_t size() const { return bindings_.size() + listeners_.size(); }
  std::vector<HookBinding> bindings() const;
  void Invoke() const;

 private:
  struct Entry {
    Id id;
    HookBinding binding;             // for a binding
    std::function<void()> listener;  // for a listener
    bool removed = false;            // read by an Invoke that took it before it was removed
  };
  using Entries = std::vector<std::shared_ptr<Entry>>;
  static Entries CopyOf(const Entries& entries);

  Entries bindings_;
  Entries listeners_;
  Id nextId_ = 1;
};

}  // namespace mt
