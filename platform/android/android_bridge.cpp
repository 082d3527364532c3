/*
 * Runs a parameterless callable found by class name, then operation name, in one table shared by
 * the whole process. CallStatic and RegisterStatic both go through Classes(), which fills in the
 * watchdog's operations on first use, so a registration under the same names replaces them.
 */
#include "platform/android/android_bridge.h"

#include <map>

#include "platform/android/anr_supervisor.h"
#include "platform/log/log.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

using Registry = std::map<std::string, std::map<std::string, std::function<void()>>>;

Registry& Classes() {
  static Registry classes = [] {
    Registry built;
    // The watchdog class the game starts at launch.
    built[ANRSupervisor::kClassName] = {
        {"create", [] { ANRSupervisor::create(); }},
        {"start", [] { ANRSupervisor::start(); }},
        {"generateANROnMainThreadTEST", [] { ANRSupervisor::generateANROnMainThreadTEST(); }},
    };
    return built;
  }();
  return classes;
}

}  // namespace

bool AndroidClass::CallStatic(const std::string& operation) const {
  // Traced before the lookup, so a call to an unknown operation leaves a record too.
  Trace::Emit("android", {{"op", "call"}, {"class", className_}, {"call", operation}});
  auto found = Classes().find(className_);
  if (found == Classes().end() || !found->second.contains(operation)) {
    Log::Warning("Android bridge: no static operation '" + operation + "' on class '" + className_ +
                 "'");
    return false;
  }
  // Runs a copy, so the callable survives even if the call registers a replacement for its own
  // entry.
  std::function<void()> call = found->second.at(operation);
  call();
  return true;
}

void AndroidClass::RegisterStatic(const std::string& className, const std::string& operation,
                                  std::function<void()> call) {
  Classes()[className][operation] = std::move(call);
}

}  // namespace mt
