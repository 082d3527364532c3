// Calls from one part of the ad kit into another component that may be absent: the facade, an
// adapter, the in-house registry. Reach<T> runs `forward` on T::Instance() when there is one and
// records the call in the trace (kind "ad": "call", "from", and "delivered": whether a component
// took it), so that a run shows every call the kit made, answered or not. A missing component is
// never dereferenced.
#pragma once

#include <string>

#include "platform/trace/trace.h"

namespace mt {

template <class T, class Forward>
bool Reach(const std::string& call, const std::string& from, Forward forward) {
  T* target = T::Instance();
  Trace::Emit("ad", {{"call", call}, {"from", from}, {"delivered", target != nullptr}});
  if (target) forward(*target);
  return target != nullptr;
}

}  // namespace mt
