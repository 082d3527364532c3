/*
 * Pairs the sound pause with at most one counted GameSpeed hold per panel, and lifts both on
 * close.
 */
#include "ads/facade/pause_on_show.h"

#include "ads/facade/game_speed.h"
#include "platform/audio/audio.h"

namespace mt {

void PauseOnShow::PauseApp(bool state) {
  SoundOutput::Of(engine()).SetPaused(state);
  if (!state) {
    Restore();
    return;
  }
  // GameSpeed counts holds and Restore releases just one, so a second hold from this panel would
  // leave the clock paused.
  if (holding_) return;
  holding_ = true;
  GameSpeed& speed = GameSpeed::Of(engine());
  speed.HoldPause("PauseOnShow.PauseApp");
  currentTimeScale = float(speed.speed());
}

void PauseOnShow::Restore() {
  if (!holding_) return;
  holding_ = false;
  GameSpeed::Of(engine()).ReleasePause("PauseOnShow.PauseApp");
}

void PauseOnShow::OnEnabled() {
  PauseApp(true);
}

void PauseOnShow::OnDisabled() {
  SoundOutput::Of(engine()).SetPaused(false);
  Restore();
}

}  // namespace mt
