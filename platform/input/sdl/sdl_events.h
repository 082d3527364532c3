// Desktop input and window events from SDL, fed to the engine once per frame, before
// Engine::Frame(): the left mouse button and the fingers on a touch screen become the
// pointer's presses, releases and moves (platform/input/pointer.h), in device screen pixels,
// and the mouse wheel its notches;
// the window's focus becomes the app's focus, minimising and restoring it pauses and resumes
// the app, and closing it quits the game.
//
// Each finger down gets a small id of its own for as long as it is down (SDL's finger ids are
// not small): the pointer takes the first as its press and follows the others for gestures.
//
// A press is for the screen the player saw when making it. After a scene has replaced the one
// before (a long frame, often), presses and wheel turns made before a frame of the new scene
// was shown in the window (those waiting at the first pump after it) were aimed at the old one,
// and are dropped rather than handed to the new screen; so are the releases of dropped presses.
// A release of a press already delivered still arrives, so that no press stays held.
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
  SdlEventPump(Engine& engine, WindowBackend& window) : engine_(engine), window_(window) {}

  // Handles every event waiting in SDL's queue.
  void Pump();
  // One event (exposed for tests that push synthetic events).
  void Handle(const SDL_Event& event);

 private:
  Engine& engine_;
  WindowBackend& window_;
  // Follows the scene shown in the window, at the start of a pump: whether the events waiting
  // were made while the screen before was shown.
  void FollowScene();
  uint64_t scene_ = 0;      // the engine's scene loads as of the last pump
  bool sceneShown_ = true;  // a frame of the current scene had been shown at a pump
  bool stale_ = false;      // the events of this pump were made on the screen before
  bool mouseHeld_ = false;  // a mouse press was delivered and not yet released
  // The id of a finger down (its slot here), or -1 for one not down; `add` gives a new one a slot.
  int FingerSlot(int64_t finger, bool add);

  static constexpr int64_t kFree = INT64_MIN;
  bool minimized_ = false;
  std::vector<int64_t> fingers_;  // SDL's id of the finger in each slot, or kFree
};

}  // namespace mt
