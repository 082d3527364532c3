// Fixes the view's shape when created: the main camera's aspect ratio becomes 1.6 (width over
// height) and the screen is kept from dimming or sleeping.
#pragma once

#include "platform/engine/engine.h"

namespace mt {

class CameraAspect : public Component {
 protected:
  void OnCreated() override;
};

}  // namespace mt
