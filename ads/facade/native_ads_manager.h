// The banner-hiding screens' shared state, as far as this build has it: a component with the
// name and the member the facade reads. No scene holds one yet, so Instance() finds nothing and
// the facade lets banners show. The first one created registers as Instance(). The real
// component replaces this class here.
#pragma once

#include "platform/engine/engine.h"

namespace mt {

class NativeAdsManager : public Component {
 public:
  static NativeAdsManager* Instance() { return _instance.get(); }
  bool CanShowBanner = true;

 protected:
  void OnCreated() override {
    if (!_instance) _instance = handle<NativeAdsManager>();
  }

 private:
  static inline Handle<NativeAdsManager> _instance;
};

}  // namespace mt
