/*
 * Trims the heap with no slack kept at its top, then traces the caller's name.
 */
#include "platform/device/reclaim_memory.h"

#include <malloc.h>

#include "platform/trace/trace.h"

namespace mt {

void ReclaimMemory(std::string_view from) {
  malloc_trim(0);
  Trace::Emit("memory", {{"event", "reclaim"}, {"from", from}});
}

}  // namespace mt
