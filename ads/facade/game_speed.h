// The game clock's speed as the ad kit sets it around its ads. Every change of the clock is
// recorded in the trace (kind "timescale", `value`, `from`: who asked); asking for the speed the
// clock already has changes and records nothing.
//
// Three kinds of request meet here, so that the clock never stays frozen and the game never
// runs under a pause panel, whatever order they come in:
//  - a pause panel holds the game paused while it is open (HoldPause, ReleasePause): the clock
//    runs at kPaused until the last panel closes; the panel's pause wins while it is open;
//  - a change of speed (Set, SetGameSpeed): applied at once when no panel holds the game, else
//    kept as the speed the game goes back to when the last panel closes;
//  - a normal-speed window (BeginNormalSpeed, EndNormalSpeed): the clock runs at 1 for a while
//    (when it was slower) and then goes back to the speed it had, unless a later change
//    superseded the window's, or a panel held the game when the window began (it then changes
//    nothing).
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/engine/engine.h"

namespace mt {

class GameSpeed : public EngineService<GameSpeed> {
 public:
  static constexpr double kPaused = 0.0001;  // not 0: what divides by a frame's game time works

  explicit GameSpeed(Engine& engine) : engine_(engine) {}

  void Set(double value, std::string_view from);
  void HoldPause(std::string_view from);
  void ReleasePause(std::string_view from);
  bool paused() const { return holders_ > 0; }
  // The speed the game runs at when no panel holds it: the clock's, or the one it goes back to.
  double speed() const;

  struct Window {
    bool changed = false;  // the window set the clock to 1
    double found = 1;      // the speed it found
    uint64_t change = 0;   // the count of changes after its own
  };
  Window BeginNormalSpeed(std::string_view from);
  void EndNormalSpeed(const Window& window, std::string_view from);

 private:
  void Apply(double value, std::string_view from);

  Engine& engine_;
  int holders_ = 0;
  double resume_ = 1;     // the speed after the pause, while a panel holds the game
  uint64_t changes_ = 0;  // every Set counts
};

inline void SetGameSpeed(Engine& engine, double value, std::string_view from) {
  GameSpeed::Of(engine).Set(value, from);
}

}  // namespace mt
