// The numbers that tell one download from another in the trace.
#pragma once

namespace mt {

class Engine;

// The next request's number: from 1 in each engine, so that a run's trace reads the same
// whichever runs this process played before it.
int NextRequestId(const Engine& engine);

}  // namespace mt
