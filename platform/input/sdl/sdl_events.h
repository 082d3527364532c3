// Desktop input and window events from SDL, fed to the engine once per frame, before
// Engine::Frame(): the left mouse button and the first finger on a touch screen become the
// pointer's presses, releases and moves (platform/input/pointer.h), in device screen pixels,
// and the mouse wheel its notches;
// the window's focus becomes the app's focus, minimising and restoring it pauses and resumes
// the app, and closing it quits the game.
//
// A second finger is ignored while the first is down, as the game only follows one pointer.
#pragma once

#include <cstdint>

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
  bool fingerDown_ = false;
  bool minimized_ = false;
  int64_t finger_ = 0;
};

}  // namespace mt
