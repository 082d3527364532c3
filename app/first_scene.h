// Registers every scene of the game's table (frame/scenes.h) with its builder.
#pragma once

#include "frame/scenes.h"
#include "platform/engine/engine.h"

namespace mt {

void RegisterScenes(Engine& engine);

}  // namespace mt
