#include "platform/input/sdl/sdl_events.h"

#include <SDL.h>

#include "platform/render/sdl/window_backend.h"

namespace mt {

void SdlEventPump::Pump() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) Handle(event);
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
      if (event.type == SDL_MOUSEBUTTONDOWN)
        pointer.QueuePress(window_.WindowToScreen(float(event.button.x), float(event.button.y)));
      else
        pointer.QueueRelease(window_.WindowToScreen(float(event.button.x), float(event.button.y)));
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      pointer.QueueMove(window_.WindowToScreen(float(event.motion.x), float(event.motion.y)));
      break;
    case SDL_MOUSEWHEEL: {
      if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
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
        if (fingerDown_) break;
        fingerDown_ = true;
        finger_ = event.tfinger.fingerId;
        pointer.QueuePress(at);
      } else if (fingerDown_ && event.tfinger.fingerId == finger_) {
        if (event.type == SDL_FINGERUP) {
          fingerDown_ = false;
          pointer.QueueRelease(at);
        } else {
          pointer.QueueMove(at);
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
