// The primary pointer (the mouse, or the first touch) as the game sees it once per frame.
//
// Backends and the script driver queue presses, releases and moves as they happen; the engine
// applies them at the start of each frame, at most one press or release per frame, so a press
// and release that arrive together are seen as a press in one frame and a release in the next.
#pragma once

#include <deque>

namespace mt {

struct ScreenPoint {
  float x = 0;  // pixels from the left edge
  float y = 0;  // pixels from the top edge
};

class Pointer {
 public:
  void QueuePress(ScreenPoint at) { queue_.push_back({Event::Press, at}); }
  void QueueRelease(ScreenPoint at) { queue_.push_back({Event::Release, at}); }
  void QueueMove(ScreenPoint to) { queue_.push_back({Event::Move, to}); }

  // Called by the engine at the start of a frame.
  void BeginFrame();

  ScreenPoint position() const { return position_; }
  bool held() const { return held_; }
  bool pressedThisFrame() const { return pressed_; }
  bool releasedThisFrame() const { return released_; }

 private:
  struct Event {
    enum Kind { Press, Release, Move } kind;
    ScreenPoint at;
  };
  std::deque<Event> queue_;
  ScreenPoint position_;
  bool held_ = false, pressed_ = false, released_ = false;
};

inline void Pointer::BeginFrame() {
  pressed_ = released_ = false;
  while (!queue_.empty()) {
    Event event = queue_.front();
    if (event.kind != Event::Move && (pressed_ || released_)) break;  // next frame
    queue_.pop_front();
    position_ = event.at;
    if (event.kind == Event::Press && !held_) held_ = pressed_ = true;
    if (event.kind == Event::Release && held_) {
      held_ = false;
      released_ = true;
    }
  }
}

}  // namespace mt
