#include "platform/input/sdl/sdl_events.h"

#include <SDL.h>

#include "platform/render/sdl/window_backend.h"

namespace mt {

void SdlEventPump::Pump() {
  FollowScene();
  SDL_Event event;
  while (SDL_PollEvent(&event)) Handle(event);
}

void SdlEventPump::FollowScene() {
  if (engine_.sceneLoads() != scene_) {
    scene_ = engine_.sceneLoads();
    sceneShown_ = false;
  }
  // SDL stamps events when they are read, here, not when they were made; what waits now was
  // made while the last frame was being made, before it was shown. Until a frame of the new
  // scene has been shown, the player was looking at the screen before.
  stale_ = !sceneShown_;
  if (sceneShown_) return;
  if (window_.presented())
    sceneShown_ = true;  // from the next pump on, events are made on the new screen
  else
    window_.RedrawNextFrame();
}

// Slots are freed but not removed, so a finger keeps its id while others lift: with fingers in
// slots 0 and 1, lifting the first frees 0 for the next finger and the second stays 1. Ids are
// never negative, so none equals Pointer::kMouse.
int SdlEventPump::FingerSlot(int64_t finger, bool add) {
  for (size_t slot = 0; slot < fingers_.size(); ++slot)
    if (fingers_[slot] == finger) return int(slot);
  if (!add) return -1;
  for (size_t slot = 0; slot < fingers_.size(); ++slot)
    if (fingers_[slot] == kFree) {
      fingers_[slot] = finger;
      return int(slot);
    }
  fingers_.push_back(finger);
  return int(fingers_.size() - 1);
}

void SdlEventPump::Handle(const SDL_Event& event) {
  Pointer& pointer = engine_.pointer();
  switch (event.type) {
    case SDL_QUIT:
      engine_.Quit();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        if (stale_) break;  // aimed at the screen before
        mouseHeld_ = true;
        pointer.QueuePress(window_.WindowToScreen(float(event.button.x), float(event.button.y)));
      } else if (mouseHeld_) {
        mouseHeld_ = false;
        pointer.QueueRelease(window_.WindowToScreen(float(event.button.x), float(event.button.y)));
      }
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      pointer.QueueMove(window_.WindowToScreen(float(event.motion.x), float(event.motion.y)));
      break;
    case SDL_MOUSEWHEEL: {
      if (event.wheel.which == SDL_TOUCH_MOUSEID || stale_) break;
        // Notches away from the user, whichever way the system's scrolling setting reports them.
#if SDL_VERSION_ATLEAST(2, 0, 18)
      float notches = event.wheel.preciseY;
      if (notches == 0) notches = float(event.wheel.y);
#else
      float notches = float(event.wheel.y);
#endif
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      pointer.QueueWheel(notches);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      // Finger positions are fractions of the window.
      int width = 0, height = 0;
      window_.WindowSize(&width, &height);
      ScreenPoint at =
          window_.WindowToScreen(event.tfinger.x * float(width), event.tfinger.y * float(height));
      if (event.type == SDL_FINGERDOWN) {
        // A finger put down on the screen before gets no slot: its moves and lift go nowhere.
        if (stale_) break;
        pointer.QueueTouchDown(FingerSlot(event.tfinger.fingerId, true), at);
      } else if (int finger = FingerSlot(event.tfinger.fingerId, false); finger >= 0) {
        if (event.type == SDL_FINGERUP) {
          pointer.QueueTouchUp(finger, at);
          fingers_[size_t(finger)] = kFree;
        } else {
          pointer.QueueTouchMove(finger, at);
        }
      }
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.windowID != window_.windowId()) break;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          engine_.SetAppFocus(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          engine_.SetAppFocus(false);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          if (!minimized_) engine_.SetAppPaused(true);
          minimized_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          window_.RedrawNextFrame();  // what covered the window took its picture with it
          break;
        case SDL_WINDOWEVENT_RESTORED:
          if (minimized_) engine_.SetAppPaused(false);
          minimized_ = false;
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

}  // namespace mt
