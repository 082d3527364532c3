// Shows that a button or a swatch is being pressed: while the pointer holds a press that began on
// this object's receiver (a Button, a swatch), and is still over it, the object's image is
// drawn a shade darker; it returns to its colour when the press ends, moves off or turns into a
// drag. A colour that the game changes meanwhile is kept.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/geometry.h"

namespace mt {

class PressedLook : public Component {
 public:
  float shade = 0.82f;  // the pressed colour's share of the colour at rest

  // Whether the object is drawn pressed.
  bool pressed() const { return shown_; }
  // The colour the object has when not pressed (what a swatch paints with).
  Color restColor(const Color& shown) const { return shown_ ? rest_ : shown; }

 protected:
  void OnFrame() override;
  void OnDisabled() override;

 private:
  void Release();

  bool shown_ = false;
  Color rest_;     // the colour at rest
  Color pressed_;  // the colour drawn while pressed
};

}  // namespace mt
