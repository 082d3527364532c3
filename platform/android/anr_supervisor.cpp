/*
 * Detects a stalled main loop by watching a counter from a second thread. create() hooks an
 * increment of `beats` into the current engine's Input phase, and the thread begun by start()
 * polls it in Watchdog::Run. The counter is atomic, so a beat never waits for the mutex, which
 * guards stopRequested and the thread's start. create() and start() may come in either order,
 * since Run reports no stall until a heartbeat is hooked.
 */
#include "platform/android/anr_supervisor.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kCheckInterval = std::chrono::milliseconds(100);

struct Watchdog {
  std::atomic<long long> beats = 0;
  std::atomic<bool> watching = false;  // a heartbeat is hooked into a live engine
  std::atomic<double> stallSeconds = 5.0;
  std::atomic<long long> freezes = 0;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopRequested = false;
  std::thread thread;

  ~Watchdog() { Stop(); }

  void Stop() {
    {
      // The lock must be released before join(): Run needs the mutex to wake up and leave its
      // loop.
      std::lock_guard lock(mutex);
      stopRequested = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }

  void Run() {
    long long lastBeats = beats.load();
    Clock::time_point lastChange = Clock::now();
    bool frozen = false;
    std::unique_lock lock(mutex);
    while (!wake.wait_for(lock, kCheckInterval, [this] { return stopRequested; })) {
      Clock::time_point now = Clock::now();
      long long current = beats.load();
      // Without a hooked engine the clock restarts at each check, so idle time between engines
      // does not count as a stall.
      if (current != lastBeats || !watching) {
        if (frozen) {
          double gone = std::chrono::duration<double>(now - lastChange).count();
          Log::Info("ANRSupervisor: the main thread responds again after " +
                    std::to_string(gone) + " s");
          Trace::Emit("freeze", {{"event", "recovered"}, {"seconds", gone}});
          frozen = false;
        }
        lastBeats = current;
        lastChange = now;
        continue;
      }
      double stalled = std::chrono::duration<double>(now - lastChange).count();
      // `frozen` limits this to one report per stall. At 5 s and a check every 100 ms, the report
      // comes roughly 5.0 to 5.1 s after the last beat was noticed.
      if (!frozen && stalled >= stallSeconds) {
        frozen = true;
        ++freezes;
        Log::Warning("ANRSupervisor: the main thread has not responded for " +
                     std::to_string(stalled) + " s");
        Trace::Emit("freeze", {{"event", "stalled"}, {"seconds", stalled}});
      }
    }
  }
};

Watchdog& Dog() {
  static Watchdog dog;
  return dog;
}

// Lives inside the engine's heartbeat hook: when the engine (and with it the hook) goes, the
// watchdog stops watching.
struct HeartbeatLease {
  ~HeartbeatLease() { Dog().watching = false; }
};

}  // namespace

void ANRSupervisor::create() {
  Engine* engine = Engine::Current();
  if (!engine) {
    Log::Warning("ANRSupervisor: no running engine to watch");
    return;
  }
  static Engine* hooked = nullptr;
  // The address alone is not enough: a new engine may reuse it, but by then the old lease has
  // cleared `watching`.
  if (hooked == engine && Dog().watching) return;  // one heartbeat per engine
  hooked = engine;
  auto lease = std::make_shared<HeartbeatLease>();
  // The hook's copy of the shared pointer keeps the lease alive after create() returns. A lease
  // captured by value would clear `watching` whenever a copy of the lambda is destroyed.
  engine->AddPhaseHook(FramePhase::Input, [lease] { ++Dog().beats; });
  Dog().watching = true;
}

void ANRSupervisor::start() {
  Watchdog& dog = Dog();
  std::lock_guard lock(dog.mutex);
  if (dog.thread.joinable()) return;
  // Left set by an earlier stop(), the flag would end the new thread at its first wait.
  dog.stopRequested = false;
  dog.thread = std::thread([&dog] { dog.Run(); });
}

void ANRSupervisor::generateANROnMainThreadTEST() {
  double seconds = Dog().stallSeconds + 1.5;
  Log::Warning("ANRSupervisor: stalling the main thread for " + std::to_string(seconds) +
               " s to test freeze detection");
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void ANRSupervisor::stop() {
  Dog().Stop();
}

bool ANRSupervisor::running() { return Dog().thread.joinable(); }
void ANRSupervisor::SetStallSeconds(double seconds) { Dog().stallSeconds = seconds; }
double ANRSupervisor::stallSeconds() { return Dog().stallSeconds; }
long long ANRSupervisor::freezesSeen() { return Dog().freezes; }

}  // namespace mt
