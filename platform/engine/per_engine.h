// One service object per engine (the tween runner, the collider index, the click router), made
// on first use and freed with its engine.
//
// The engine owns its phase hooks; the service hands the engine a hook that holds the only
// strong reference to the service, so the service lives exactly as long as the engine's hooks.
// The map keeps weak references only: an engine created later at the same address finds the
// old entry expired and gets a fresh service.
#pragma once

#include <map>
#include <memory>

#include "platform/engine/engine.h"

namespace mt {

// T is constructible from Engine& and has `void RunPhase()`; Of() hooks it into `phase`.
template <class T, FramePhase phase>
class PerEngine {
 public:
  static T& Of(Engine& engine) {
    auto& services = Services();
    if (auto found = services.find(&engine); found != services.end())
      if (auto service = found->second.lock()) return *service;
    std::erase_if(services, [](const auto& entry) { return entry.second.expired(); });
    auto service = std::make_shared<T>(engine);
    engine.AddPhaseHook(phase, [service] { service->RunPhase(); });
    services[&engine] = service;
    return *service;
  }
  // The service if one was made for this engine, else nullptr; never makes one.
  static T* Find(const Engine& engine) {
    auto& services = Services();
    auto found = services.find(&engine);
    if (found == services.end()) return nullptr;
    return found->second.lock().get();  // the hook keeps it alive
  }

 private:
  static std::map<const Engine*, std::weak_ptr<T>>& Services() {
    static std::map<const Engine*, std::weak_ptr<T>> services;
    return services;
  }
};

}  // namespace mt
