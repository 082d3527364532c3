// Desktop input and window events from SDL, fed to the engine once per frame, before
// Engine::Frame(): the left mouse button and the fingers on a touch screen become the
// pointer's presses, releases and moves (platform/input/pointer.h), in device screen pixels,
// and the mouse wheel its notches;
// the window's focus becomes the app's focus, minimising and restoring it pauses and resumes
// the app, and closing it quits the game.
//
// Each finger down gets a small id of its own for as long as it is down (SDL's finger ids are
// not small): the pointer takes the first as its press and follows the others for gestures.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/engine.h"

union SDL_Event;

namespace mt {

class WindowBackend;

class SdlEventPump {
 public:
  // Neither is owned; both must outlive the pump.
  SdlEventPump(Engine& engine, const WindowBackend& window) : engine_(engine), window_(window) {}

  // Handles every event waiting in SDL's queue.
  void Pump();
  // One event (exposed for tests that push synthetic events).
  void Handle(const SDL_Event& event);

 private:
  Engine& engine_;
  const WindowBackend& window_;
  // The id of a finger down (its slot here), or -1 for one not down; `add` gives a new one a slot.
  int FingerSlot(int64_t finger, bool add);

  static constexpr int64_t kFree = INT64_MIN;
  bool minimized_ = false;
  std::vector<int64_t> fingers_;  // SDL's id of the finger in each slot, or kFree
};

}  // namespace mt
