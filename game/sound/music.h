// Keeps its object for the whole run: the object survives every scene load from its creation.
#pragma once

#include "platform/engine/engine.h"

namespace mt {

class Music : public Component {
 protected:
  void OnCreated() override { engine().MarkPersistent(object()); }
};

}  // namespace mt
