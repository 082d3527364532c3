#include "game/activity_manager.h"

#include "game/colors_maker.h"
#include "platform/trace/trace.h"

namespace mt {

void ActivityManager::CurrentActivityComplete(bool isMatched) {
  Trace::Emit("activity", {{"event", "complete"}, {"isMatched", isMatched}});
}

void ActivityManager::OnSceneStart() {
  if (currentActivity) ColorsMaker::Instance()->AssignColors();
}

}  // namespace mt
