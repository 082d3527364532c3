// PauseOnShow: a panel that stops the game while it is shown. Enabling it pauses the sound
// output and sets the game clock's time scale to 0.0001 (not 0, so that what divides by the
// frame's game time still works), remembering the scale it found; disabling it lifts the pause
// and puts back the speed the game should run at: the one it found, or a later one that another
// part of the kit asked for while the panel was open (GameSpeed: the panel's pause wins while it
// is open). Each change of the scale is recorded in the trace (kind "timescale", from
// "PauseOnShow.PauseApp").
//
// A second PauseApp(true) while this panel already holds the game paused changes nothing, so
// that the game never stays at 0.0001 after the panel closes.
#pragma once

#include "ads/facade/game_speed.h"
#include "platform/engine/engine.h"

namespace mt {

class PauseOnShow : public Component {
 public:
  static constexpr double kPausedTimeScale = GameSpeed::kPaused;

  // true: pause the sound and slow the clock to kPausedTimeScale; false: the sound goes on and
  // the clock runs at the remembered scale.
  void PauseApp(bool state);

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  void Restore();

  float currentTimeScale = 0;  // the clock's scale when the pause began
  bool holding_ = false;       // this panel holds the game paused
};

}  // namespace mt
