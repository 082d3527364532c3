/*
 * Pause holds are counted and speed changes numbered, so that nested panels and overlapping
 * windows do not undo each other's effect.
 */
#include "ads/facade/game_speed.h"

#include <string>

#include "platform/trace/trace.h"

namespace mt {

void GameSpeed::Apply(double value, std::string_view from) {
  if (engine_.time().timeScale == value) return;
  engine_.SetTimeScale(value);
  Trace::Emit("timescale", {{"value", value}, {"from", std::string(from)}});
}

double GameSpeed::speed() const {
  return paused() ? resume_ : engine_.time().timeScale;
}

void GameSpeed::Set(double value, std::string_view from) {
  // Counted even when the value is only stored or equals the current speed, so an open window
  // still sees that it was superseded.
  ++changes_;
  if (paused())
    resume_ = value;
  else
    Apply(value, from);
}

void GameSpeed::HoldPause(std::string_view from) {
  // Only the first holder saves the speed: with 0.5 running, a second panel would otherwise save
  // 0.0001 and the game would resume at that.
  if (holders_++ == 0) resume_ = engine_.time().timeScale;
  Apply(kPaused, from);
}

void GameSpeed::ReleasePause(std::string_view from) {
  if (holders_ == 0) return;
  if (--holders_ == 0) Apply(resume_, from);
}

GameSpeed::Window GameSpeed::BeginNormalSpeed(std::string_view from) {
  Window window;
  if (paused()) return window;  // the panel's pause wins
  window.found = engine_.time().timeScale;
  if (window.found < 1) {
    Set(1, from);
    window.changed = true;
  }
  window.change = changes_;
  return window;
}

void GameSpeed::EndNormalSpeed(const Window& window, std::string_view from) {
  if (!window.changed || changes_ != window.change) return;  // nothing to undo, or superseded
  // The clock changed behind the kit's back (a script, the game): that speed stays.
  if (!paused() && engine_.time().timeScale != 1) return;
  // If a panel opened during the window, this only updates resume_, and the found speed returns on
  // release.
  Set(window.found, from);
}

}  // namespace mt
