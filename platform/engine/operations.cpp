/*
 * Keeps one process-wide table from operation names to the component types that implement them,
 * and runs hook lists whose bindings are resolved through it. A lookup takes the first entry under
 * the name whose type test accepts the component, and an object is searched component by
 * component. A hook list holds its entries by shared pointer, so a run works on its own copy while
 * the calls it makes change or destroy the list. The removed flag on a shared entry is what
 * carries a removal into a run already under way.
 */
#include "platform/engine/operations.h"

#include <algorithm>
#include <map>

#include "platform/engine/scene_object.h"
#include "platform/log/log.h"

namespace mt {
namespace {

struct Entry {
  Operations::Call call;
  bool (*accepts)(const Component&);
};

// Built on first use, so a registration made during static initialisation finds the map ready.
std::map<std::string, std::vector<Entry>>& Registry() {
  static std::map<std::string, std::vector<Entry>> registry;
  return registry;
}

// Entries are tried in registration order and the test also accepts derived types, so when a base
// and a derived type share a name, the earlier registration serves a derived component. The result
// points into the vector and holds only until that name gains an entry.
const Entry* Lookup(const Component& component, const std::string& name) {
  auto found = Registry().find(name);
  if (found == Registry().end()) return nullptr;
  for (const Entry& entry : found->second)
    if (entry.accepts(component)) return &entry;
  return nullptr;
}

}  // namespace

void Operations::Add(const std::string& name, Call call, bool (*accepts)(const Component&)) {
  auto& entries = Registry()[name];
  for (Entry& entry : entries) {
    if (entry.accepts == accepts) {  // the same type registering again
      entry.call = std::move(call);
      return;
    }
  }
  entries.push_back({std::move(call), accepts});
}

bool Operations::Has(const Component& component, const std::string& name) {
  return Lookup(component, name) != nullptr;
}

bool Operations::Invoke(Component& component, const std::string& name,
                        const OperationArgument& argument) {
  const Entry* entry = Lookup(component, name);
  if (!entry) return false;
  Call call = entry->call;  // the registry may grow while the operation runs
  call(component, argument);
  return true;
}

bool Operations::InvokeOn(SceneObject& object, const std::string& name,
                          const OperationArgument& argument) {
  for (const auto& component : object.components()) {
    if (Has(*component, name)) {
      // The operation may change the object's component list; this share keeps the component alive
      // until the call returns.
      std::shared_ptr<Component> keep = component;
      return Invoke(*keep, name, argument);
    }
  }
  return false;
}

// Copies the entries, not the pointers: with shared entries, a removal in one list would silence
// the other's run.
HookList::Entries HookList::CopyOf(const Entries& entries) {
  Entries copy;
  copy.reserve(entries.size());
  for (const auto& entry : entries) copy.push_back(std::make_shared<Entry>(*entry));
  return copy;
}

HookList::HookList(const HookList& other)
    : bindings_(CopyOf(other.bindings_)),
      listeners_(CopyOf(other.listeners_)),
      nextId_(other.nextId_) {}

HookList& HookList::operator=(const HookList& other) {
  if (this != &other) {
    Clear();
    bindings_ = CopyOf(other.bindings_);
    listeners_ = CopyOf(other.listeners_);
    nextId_ = other.nextId_;
  }
  return *this;
}

HookList& HookList::operator=(HookList&& other) noexcept {
  if (this != &other) {
    // Marks the old entries first; a run holding them would otherwise still call them after the
    // vectors are replaced.
    Clear();
    bindings_ = std::move(other.bindings_);
    listeners_ = std::move(other.listeners_);
    nextId_ = other.nextId_;
  }
  return *this;
}

HookList::Id HookList::Add(HookBinding binding) {
  // Bindings and listeners draw ids from one counter, so an id names one entry across both lists:
  // a binding, a listener and a binding added to a new list get 1, 2 and 3.
  bindings_.push_back(std::make_shared<Entry>(Entry{nextId_, std::move(binding), {}}));
  return nextId_++;
}

HookList::Id HookList::AddListener(std::function<void()> listener) {
  listeners_.push_back(std::make_shared<Entry>(Entry{nextId_, {}, std::move(listener)}));
  return nextId_++;
}

bool HookList::Remove(Id id) {
  for (Entries* entries : {&bindings_, &listeners_}) {
    auto found = std::find_if(entries->begin(), entries->end(),
                              [id](const auto& entry) { return entry->id == id; });
    if (found == entries->end()) continue;
    (*found)->removed = true;
    entries->erase(found);
    return true;
  }
  return false;
}

void HookList::RemoveListeners() {
  for (const auto& entry : listeners_) entry->removed = true;
  listeners_.clear();
}

void HookList::Clear() {
  for (Entries* entries : {&bindings_, &listeners_}) {
    for (const auto& entry : *entries) entry->removed = true;
    entries->clear();
  }
}

std::vector<HookBinding> HookList::bindings() const {
  std::vector<HookBinding> all;
  for (const auto& entry : bindings_) all.push_back(entry->binding);
  return all;
}

void HookList::Invoke() const {
  // The entries as they are now, kept alive by this copy: an operation or listener may add to or
  // remove from the list, or destroy it with its owner. Nothing of `this` is read after here.
  Entries bindings = bindings_;
  Entries listeners = listeners_;
  for (const auto& entry : bindings) {
    // Read at each entry's turn, so a removal by an earlier call in this run counts.
    if (entry->removed) continue;
    const HookBinding& binding = entry->binding;
    SceneObject* target = binding.target.get();
    if (!target) {
      Log::Warning("Hook list: the target of '" + binding.operation + "' no longer exists");
      continue;
    }
    // A false result means no operation ran, so the target can still be named in the warning.
    if (!Operations::InvokeOn(*target, binding.operation, binding.argument))
      Log::Warning("Hook list: '" + target->name() + "' has no operation '" + binding.operation +
                   "'");
  }
  for (const auto& entry : listeners) {
    // The copied pointer keeps the function alive even when the listener removes itself.
    if (!entry->removed) entry->listener();
  }
}

}  // namespace mt
