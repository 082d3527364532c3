// The first scene (build number 0): the fading splash, which leaves for the main menu after
// 1.5 s of game time, and the components that live for the whole run: the ad settings, the
// remote ad-id file, region detection, screen analytics, the freeze watchdog starter and the
// music player with its two tracks.
#pragma once

#include "platform/engine/engine.h"

namespace mt {

void BuildSplashScene(Engine& engine);

}  // namespace mt
