// The gameplay screen's interface objects that colouring touches: the accuracy slider and
// percentage text, the completion panel's accuracy line and the confetti effect.
//
// Only these fields exist so far; the completion panel, coins, stars and the Skip button join
// this class with the completion flow.
#pragma once

#include "app/singleton.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace mt {

class UIManager : public Singletonn<UIManager> {
 public:
  Handle<Text> completePanel_txt;        // the panel's accuracy line
  Handle<SceneObject> confettiParticle;  // switched on at the last paint
  Handle<Slider> accuracySlider;
  Handle<Text> percentageAccuracy_txt;
  bool is_skip = false;
};

}  // namespace mt
