#include "platform/engine/operations.h"

#include <map>

#include "platform/engine/scene_object.h"
#include "platform/log/log.h"

namespace mt {
namespace {

struct Entry {
  Operations::Call call;
  bool (*accepts)(const Component&);
};

std::map<std::string, std::vector<Entry>>& Registry() {
  static std::map<std::string, std::vector<Entry>> registry;
  return registry;
}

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
      std::shared_ptr<Component> keep = component;
      return Invoke(*keep, name, argument);
    }
  }
  return false;
}

void HookList::Invoke() const {
  // Copies: an operation may change or destroy the list's owner.
  std::vector<HookBinding> bindings = bindings_;
  std::vector<std::function<void()>> listeners = listeners_;
  for (const HookBinding& binding : bindings) {
    SceneObject* target = binding.target.get();
    if (!target) {
      Log::Warning("Hook list: the target of '" + binding.operation + "' no longer exists");
      continue;
    }
    if (!Operations::InvokeOn(*target, binding.operation, binding.argument))
      Log::Warning("Hook list: '" + target->name() + "' has no operation '" + binding.operation +
                   "'");
  }
  for (const auto& listener : listeners) listener();
}

}  // namespace mt
