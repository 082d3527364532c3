// Analytics screen names sent by the colouring screens. Until the ad kit's analytics path is
// in, a name goes to the run trace only (kind "screen").
#pragma once

#include <string>

namespace mt {

void SendScreenName(const std::string& name);

}  // namespace mt
