// Starts the freeze watchdog on the Android side when its scene starts, and keeps its object
// for the whole run. A test button can make the main thread freeze on purpose.
#pragma once

#include "platform/engine/engine.h"

namespace mt {

class PreemptANRs : public Component {
 public:
  static void RegisterOperations() {
    Operations::Register<PreemptANRs>("OnTestButtonClicked", &PreemptANRs::OnTestButtonClicked);
  }
  void OnTestButtonClicked();

 protected:
  void OnSceneStart() override;
};

}  // namespace mt
