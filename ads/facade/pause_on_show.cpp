#include "ads/facade/pause_on_show.h"

#include "platform/audio/audio.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

void SetTimeScale(Engine& engine, double value) {
  if (engine.time().timeScale == value) return;
  Trace::Emit("timescale", {{"value", value}, {"from", "PauseOnShow.PauseApp"}});
  engine.SetTimeScale(value);
}

}  // namespace

void PauseOnShow::PauseApp(bool state) {
  SoundOutput::Of(engine()).SetPaused(state);
  if (!state) {
    Restore();
    return;
  }
  if (!holding_) currentTimeScale = float(engine().time().timeScale);
  holding_ = true;
  SetTimeScale(engine(), kPausedTimeScale);
}

void PauseOnShow::Restore() {
  holding_ = false;
  SetTimeScale(engine(), currentTimeScale);
}

void PauseOnShow::OnEnabled() {
  PauseApp(true);
}

void PauseOnShow::OnDisabled() {
  SoundOutput::Of(engine()).SetPaused(false);
  Restore();
}

}  // namespace mt
