/*
 * Wraps the name as the single field of a trace event.
 */
#include "game/screen_names.h"

#include "platform/trace/trace.h"

namespace mt {

void SendScreenName(const std::string& name) {
  Trace::Emit("screen", {{"name", name}});
}

}  // namespace mt
