// One palette swatch: a user-interface image that takes pointer clicks. Tapping it loads the
// brush with its colour and its index, and pops it up to 1.5 times its size on real time.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/ui/click_events.h"

namespace mt {

class ColorPicker : public Component, public ClickReceiver {
 public:
  int32_t index = 0;  // position in the palette = index of the part it was made from

  void OnPointerClick(const PointerClick& click) override;
};

}  // namespace mt
