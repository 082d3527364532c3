// A line of help shown when an activity starts: its "Show" operation, bound in the activity's
// OnInit hooks, switches the line's object on, and after `seconds` of real time off again. The
// object starts off; showing it again restarts the time.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/operations.h"

namespace mt {

class ActivityHint : public Component {
 public:
  static void RegisterOperations() {
    Operations::Register<ActivityHint>("Show", &ActivityHint::Show);
  }

  double seconds = 3;  // how long the line stays, in real time

  void Show();

 private:
  Task HideLater();
  TaskHandle hiding_;
};

}  // namespace mt
