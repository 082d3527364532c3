// Giving memory back before a large allocation, such as a full-screen ad about to load.
//
//   ReclaimMemory("AdmobAdsManager.ClearMemory");   // who asks, for the trace
//
// Two steps, in this order: objects nothing references any more are released, then assets
// nothing references are unloaded. In this engine both already happen on their own (destroyed
// objects go at the end of their frame, a shared resource with its last user), so what is left
// to give back is the heap's free pages, which go to the system. Every call is recorded in the
// trace as kind "memory", `event` "reclaim", `from`. Main thread; cheap enough to call before
// every ad load, not meant for every frame.
#pragma once

#include <string_view>

namespace mt {

void ReclaimMemory(std::string_view from);

}  // namespace mt
