// Giving memory back before a memory-hungry step (an ad load, a reload pass).
//
// The adapters reclaim memory before they load full-screen ads: a collection of what nothing
// references, then the unloading of resources nothing uses. This engine frees an object and its
// shared resources with their last user, so nothing is left unreferenced to collect; what is left
// to give back is the heap's free memory, which ReclaimMemory returns to the system.
//
//   ReclaimMemory("AppLovinAdsManager.ClearMemory");
//
// Each call is recorded in the run trace as kind "memory" (`event` "reclaim", `from`: who asked).
#pragma once

#include <string_view>

namespace mt {

void ReclaimMemory(std::string_view from);

}  // namespace mt
