// The game clock's speed as the ad kit sets it around its ads: every change is recorded in the
// trace (kind "timescale", `value`, `from`: who asked); asking for the speed the clock already
// has changes and records nothing.
#pragma once

#include <string>
#include <string_view>

#include "platform/engine/engine.h"
#include "platform/trace/trace.h"

namespace mt {

inline void SetGameSpeed(Engine& engine, double value, std::string_view from) {
  if (engine.time().timeScale == value) return;
  engine.SetTimeScale(value);
  Trace::Emit("timescale", {{"value", value}, {"from", std::string(from)}});
}

}  // namespace mt
