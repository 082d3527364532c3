// The primary pointer (the mouse, or the first touch) as the game sees it once per frame.
//
// Backends and the script driver queue presses, releases and moves as they happen; the engine
// applies them at the start of each frame, at most one press or release per frame, so a press
// and release that arrive together are seen as a press in one frame and a release in the next.
//
// Touches are queued by finger id. The first finger to go down while nothing is held becomes
// the primary pointer until it lifts; other fingers neither press, release nor move the
// pointer. The mouse is a pointer of its own id. Every finger that is down is followed all the
// same, so that two-finger gestures (a pinch) can be read: touches() lists the fingers down
// while a finger holds the pointer, the primary first. Other fingers' downs, moves and lifts
// are applied as they come, beside the primary's one press or release of the frame.
//
// The mouse wheel is counted in notches (positive: turned away from the user); what turned
// since the last frame is the frame's wheel(), whatever the buttons and fingers do.
//
// Layers drawn over the game (an ad that an SDK stand-in shows, a system dialog) take the
// presses that land on them: a press that a taker accepts belongs to it, with its release, and
// the game sees neither (held(), pressedThisFrame() and releasedThisFrame() read false while a
// taker holds the gesture). The taker reads the pointer through raw(). Takers are asked newest
// first, at the press. A wheel turned over a layer is the layer's too: wheel() reads 0.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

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

  // The pointer as the game sees it.
  ScreenPoint position() const { return position_; }
  bool held() const { return held_ && taker_ == 0; }
  bool pressedThisFrame() const { return pressed_ && taker_ == 0; }
  bool releasedThisFrame() const { return released_ && taker_ == 0; }
  // Wheel notches turned since the last frame.
  float wheel() const { return wheelTaken_ ? 0 : wheel_; }

  // A finger that is down, where it is now.
  struct Touch {
    int finger = 0;
    ScreenPoint position;
  };
  // The fingers down while a finger holds the pointer for the game: the primary first (at
  // position()), then the others in the order they went down. Empty while the pointer is not
  // held, is held by the mouse, or a taker holds the gesture (fingers that join it are the
  // taker's too).
  const std::vector<Touch>& touches() const {
    static const std::vector<Touch> kNone;
    return held() && primary_ != kMouse ? touches_ : kNone;
  }
  // The pointer is held by a finger (not the mouse).
  bool touching() const { return held() && primary_ != kMouse; }

  // A taker accepts a press at a screen point or lets the game have it. Ids start at 1.
  using Taker = std::function<bool(ScreenPoint at)>;
  int AddTaker(Taker accepts);
  void RemoveTaker(int id);
  // The taker that holds the current gesture (or the one released this frame); 0: the game;
  // kGone: a taker removed during its gesture (the rest of that gesture goes to nobody).
  static constexpr int kGone = -1;
  int taker() const { return taker_; }
  // The pointer whoever holds it.
  struct State {
    ScreenPoint position;
    bool held = false, pressed = false, released = false;
  };
  State raw() const { return {position_, held_, pressed_, released_}; }

 private:
  struct Event {
    enum Kind { Press, Release, Move } kind;
    int finger;
    ScreenPoint at;
  };
  void FingerEvent(const Event& event);

  std::deque<Event> queue_;
  std::vector<Touch> down_;     // every finger down but the primary, in the order they went down
  std::vector<Touch> touches_;  // the primary's finger, then down_, as of this frame
  ScreenPoint position_;
  int primary_ = kMouse;  // the finger that holds the pointer, while held
  bool held_ = false, pressed_ = false, released_ = false;
  float pendingWheel_ = 0, wheel_ = 0;
  bool wheelTaken_ = false;
  struct TakerEntry {
    int id;
    Taker accepts;
  };
  std::vector<TakerEntry> takers_;
  int nextTaker_ = 1;
  int taker_ = 0;
};

inline int Pointer::AddTaker(Taker accepts) {
  takers_.push_back({nextTaker_, std::move(accepts)});
  return nextTaker_++;
}

inline void Pointer::RemoveTaker(int id) {
  std::erase_if(takers_, [id](const TakerEntry& entry) { return entry.id == id; });
  if (taker_ == id) taker_ = kGone;
}

inline void Pointer::BeginFrame() {
  // A gesture released last frame has ended: the next one is asked for afresh.
  if (released_ && !held_) taker_ = 0;
  pressed_ = released_ = false;
  wheel_ = pendingWheel_;
  pendingWheel_ = 0;
  while (!queue_.empty()) {
    Event event = queue_.front();
    if (held_ && event.finger != primary_) {  // another finger: followed, not the pointer
      FingerEvent(event);
      queue_.pop_front();
      continue;
    }
    if (!held_ && event.finger != kMouse && event.kind == Event::Move) {
      FingerEvent(event);  // a finger left down after the primary lifted
      queue_.pop_front();
      continue;
    }
    if (event.kind != Event::Move && (pressed_ || released_)) break;  // next frame
    queue_.pop_front();
    switch (event.kind) {
      case Event::Press:
        if (held_) break;
        std::erase_if(down_, [&event](const Touch& touch) { return touch.finger == event.finger; });
        primary_ = event.finger;
        position_ = event.at;
        held_ = pressed_ = true;
        taker_ = 0;
        for (auto taker = takers_.rbegin(); taker != takers_.rend(); ++taker)
          if (taker->accepts && taker->accepts(event.at)) {
            taker_ = taker->id;
            break;
          }
        break;
      case Event::Release:
        if (!held_) {
          FingerEvent(event);
          break;
        }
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
  touches_.clear();
  if (held_ && primary_ != kMouse) {
    touches_.push_back({primary_, position_});
    touches_.insert(touches_.end(), down_.begin(), down_.end());
  }
  wheelTaken_ = false;
  if (wheel_ != 0)
    for (const TakerEntry& taker : takers_)
      wheelTaken_ = wheelTaken_ || (taker.accepts && taker.accepts(position_));
}

inline void Pointer::FingerEvent(const Event& event) {
  if (event.finger == kMouse) return;  // the mouse while a finger holds: dropped
  auto found = std::find_if(down_.begin(), down_.end(),
                            [&event](const Touch& touch) { return touch.finger == event.finger; });
  switch (event.kind) {
    case Event::Press:
      if (found == down_.end()) down_.push_back({event.finger, event.at});
      break;
    case Event::Move:
      if (found != down_.end()) found->position = event.at;
      break;
    case Event::Release:
      if (found != down_.end()) down_.erase(found);
      break;
  }
}

}  // namespace mt
