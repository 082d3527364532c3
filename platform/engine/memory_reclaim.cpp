/*
 * Trims the heap, then records the request whether or not pages were released.
 */
#include "platform/engine/memory_reclaim.h"

#include <malloc.h>

#include <string>

#include "platform/trace/trace.h"

namespace mt {

void ReclaimMemory(std::string_view from) {
  malloc_trim(0);
  Trace::Emit("memory", {{"event", "reclaim"}, {"from", std::string(from)}});
}

}  // namespace mt
