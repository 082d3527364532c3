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
  if (!holding_) currentTimeScale = float(engine().time().timeScale);
  holding_ = true;
  SetGameSpeed(engine(), kPausedTimeScale, "PauseOnShow.PauseApp");
}

void PauseOnShow::Restore() {
  holding_ = false;
  SetGameSpeed(engine(), currentTimeScale, "PauseOnShow.PauseApp");
}

void PauseOnShow::OnEnabled() {
  PauseApp(true);
}

void PauseOnShow::OnDisabled() {
  SoundOutput::Of(engine()).SetPaused(false);
  Restore();
}

}  // namespace mt
