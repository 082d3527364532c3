// The native rating and offline popups, as far as this build has them: a component with the name
// and the member the facade calls. No scene holds one yet, so Instance() finds nothing and the
// facade's rating prompt reaches nothing (the trace says so). The first one created registers as
// Instance(). The real component replaces this class here.
#pragma once

#include "platform/engine/engine.h"

namespace mt {

class PopupView : public Component {
 public:
  static PopupView* Instance() { return _instance.get(); }
  virtual void ShowNativeRating() {}

 protected:
  void OnCreated() override {
    if (!_instance) _instance = handle<PopupView>();
  }

 private:
  static inline Handle<PopupView> _instance;
};

}  // namespace mt
