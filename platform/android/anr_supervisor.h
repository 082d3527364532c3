// Stand-in for the Android-side freeze watchdog ("ANRSupervisor").
//
// create() hooks a heartbeat into the running engine's frame; start() starts the watchdog
// thread, which checks the heartbeat ten times a second. When the main loop has not completed
// a frame for `stallSeconds` (5 s), the watchdog reports the freeze at once, from its own
// thread, in the log (a warning) and the trace (kind "freeze", event "stalled"); when the loop
// comes back it reports how long it was gone (event "recovered"). The heartbeat goes with the
// engine, so a finished run is not taken for a frozen one.
// generateANROnMainThreadTEST() stalls the calling (main) thread for longer than the threshold,
// so that the watchdog has something real to notice.
//
// Unlike the real watchdog this one never kills the process and collects no thread dumps.
#pragma once

#include <atomic>

namespace mt {

class ANRSupervisor {
 public:
  static constexpr const char* kClassName = "ANRSupervisor";

  static void create();
  static void start();
  static void generateANROnMainThreadTEST();

  // Stops the watchdog thread (and waits for it); start() may start it again.
  static void stop();
  static bool running();
  // How long the main loop may go without a frame before it counts as frozen.
  static void SetStallSeconds(double seconds);
  static double stallSeconds();
  static long long freezesSeen();
};

}  // namespace mt
