// The freeze watchdog in the WebAssembly build, where no thread of ours may run beside the main
// one: the heartbeat itself measures the time since the previous frame. A frame that comes
// `stallSeconds` or more after the one before reports the freeze when the loop is back, as
// "stalled" and then "recovered" (the browser tells the player about a page that hangs while it
// hangs). A page in the background gets no frames; the gap after it comes back is not a freeze.
#include <emscripten/html5.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/android/anr_supervisor.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

using Clock = std::chrono::steady_clock;

struct Watchdog {
  bool watching = false;
  bool started = false;
  double stallSeconds = 5.0;
  long long freezes = 0;
  std::optional<Clock::time_point> lastBeat;

  void Beat() {
    Clock::time_point now = Clock::now();
    bool hidden = false;
    EmscriptenVisibilityChangeEvent visibility;
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS)
      hidden = visibility.hidden;
    if (started && lastBeat && !hidden) {
      double gone = std::chrono::duration<double>(now - *lastBeat).count();
      if (gone >= stallSeconds) {
        ++freezes;
        Log::Warning("ANRSupervisor: the main thread had not responded for " +
                     std::to_string(gone) + " s");
        Trace::Emit("freeze", {{"event", "stalled"}, {"seconds", gone}});
        Log::Info("ANRSupervisor: the main thread responds again after " + std::to_string(gone) +
                  " s");
        Trace::Emit("freeze", {{"event", "recovered"}, {"seconds", gone}});
      }
    }
    lastBeat = hidden ? std::nullopt : std::optional(now);
  }
};

Watchdog& Dog() {
  static Watchdog dog;
  return dog;
}

struct HeartbeatLease {
  ~HeartbeatLease() {
    Dog().watching = false;
    Dog().lastBeat.reset();
  }
};

}  // namespace

void ANRSupervisor::create() {
  Engine* engine = Engine::Current();
  if (!engine) {
    Log::Warning("ANRSupervisor: no running engine to watch");
    return;
  }
  static Engine* hooked = nullptr;
  if (hooked == engine && Dog().watching) return;
  hooked = engine;
  auto lease = std::make_shared<HeartbeatLease>();
  engine->AddPhaseHook(FramePhase::Input, [lease] { Dog().Beat(); });
  Dog().watching = true;
}

void ANRSupervisor::start() {
  Dog().started = true;
  Dog().lastBeat.reset();
}

void ANRSupervisor::generateANROnMainThreadTEST() {
  double seconds = Dog().stallSeconds + 1.5;
  Log::Warning("ANRSupervisor: stalling the main thread for " + std::to_string(seconds) +
               " s to test freeze detection");
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void ANRSupervisor::stop() {
  Dog().started = false;
}
bool ANRSupervisor::running() {
  return Dog().started;
}
void ANRSupervisor::SetStallSeconds(double seconds) {
  Dog().stallSeconds = seconds;
}
double ANRSupervisor::stallSeconds() {
  return Dog().stallSeconds;
}
long long ANRSupervisor::freezesSeen() {
  return Dog().freezes;
}

}  // namespace mt
