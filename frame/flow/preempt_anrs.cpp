/*
 * Marks its object persistent and drives the Android class ANRSupervisor through static calls,
 * create before start.
 */
#include "frame/flow/preempt_anrs.h"

#include "platform/android/android_bridge.h"

namespace mt {
namespace {
const AndroidClass kSupervisor("ANRSupervisor");
}

void PreemptANRs::OnSceneStart() {
  engine().MarkPersistent(object());
  kSupervisor.CallStatic("create");
  kSupervisor.CallStatic("start");
}

void PreemptANRs::OnTestButtonClicked() {
  kSupervisor.CallStatic("start");
  kSupervisor.CallStatic("generateANROnMainThreadTEST");
}

}  // namespace mt
