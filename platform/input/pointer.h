// The primary pointer (the mouse, or the first touch) as the game sees it once per frame.
//
// Backends and the script driver queue presses, releases and moves as they happen; the engine
// applies them at the start of each frame, at most one press or release per frame, so a press
// and release that arrive together are seen as a press in one frame and a release in the next.
//
// Touches are queued by finger id. The first finger to go down while nothing is held becomes
// the primary pointer until it lifts; other fingers are ignored meanwhile (a second finger
// neither presses nor moves the pointer). The mouse is a pointer of its own id.
//
// The mouse wheel is counted in notches (positive: turned away from the user); what turned
// since the last frame is the frame's wheel(), whatever the buttons and fingers do.
#pragma once

#include <deque>

namespace mt {

struct ScreenPoint {
  float x = 0;  // pixels from the left edge
  float y = 0;  // pixels from the top edge
};

class Pointer {
 public:
  static constexpr int kMouse = -1;

  void QueuePress(ScreenPoint at) { QueueTouchDown(kMouse, at); }
  void QueueRelease(ScreenPoint at) { QueueTouchUp(kMouse, at); }
  void QueueMove(ScreenPoint to) { QueueTouchMove(kMouse, to); }
  void QueueTouchDown(int finger, ScreenPoint at) { queue_.push_back({Event::Press, finger, at}); }
  void QueueTouchUp(int finger, ScreenPoint at) { queue_.push_back({Event::Release, finger, at}); }
  void QueueTouchMove(int finger, ScreenPoint to) { queue_.push_back({Event::Move, finger, to}); }
  void QueueWheel(float notches) { pendingWheel_ += notches; }

  // Called by the engine at the start of a frame.
  void BeginFrame();

  ScreenPoint position() const { return position_; }
  bool held() const { return held_; }
  bool pressedThisFrame() const { return pressed_; }
  bool releasedThisFrame() const { return released_; }
  // Wheel notches turned since the last frame.
  float wheel() const { return wheel_; }

 private:
  struct Event {
    enum Kind { Press, Release, Move } kind;
    int finger;
    ScreenPoint at;
  };
  std::deque<Event> queue_;
  ScreenPoint position_;
  int primary_ = kMouse;  // the finger that holds the pointer, while held
  bool held_ = false, pressed_ = false, released_ = false;
  float pendingWheel_ = 0, wheel_ = 0;
};

inline void Pointer::BeginFrame() {
  pressed_ = released_ = false;
  wheel_ = pendingWheel_;
  pendingWheel_ = 0;
  while (!queue_.empty()) {
    Event event = queue_.front();
    if (held_ && event.finger != primary_) {  // another finger while one holds: dropped
      queue_.pop_front();
      continue;
    }
    if (event.kind != Event::Move && (pressed_ || released_)) break;  // next frame
    queue_.pop_front();
    switch (event.kind) {
      case Event::Press:
        if (held_) break;
        primary_ = event.finger;
        position_ = event.at;
        held_ = pressed_ = true;
        break;
      case Event::Release:
        if (!held_) break;
        position_ = event.at;
        held_ = false;
        released_ = true;
        break;
      case Event::Move:
        // A hovering mouse moves the pointer; a finger that is not down does not exist.
        if (held_ || event.finger == kMouse) position_ = event.at;
        break;
    }
  }
}

}  // namespace mt
