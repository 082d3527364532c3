// A slider: a value between a minimum and a maximum, shown as a filled bar.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/engine/component.h"
#include "platform/engine/geometry.h"

namespace mt {

class Slider : public Component {
 public:
  float value() const { return value_; }
  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  // The value is kept within [minimum, maximum]; whole numbers only when asked for.
  void SetValue(float value) { value_ = Clamped(value); }
  void SetMaxValue(float max) {
    max_ = std::max(max, min_);
    value_ = Clamped(value_);
  }
  void SetMinValue(float min) {
    min_ = std::min(min, max_);
    value_ = Clamped(value_);
  }
  // The share of the bar that is filled, 0 to 1.
  float normalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0; }

  bool wholeNumbers = false;
  // The filled share's colour; the bar itself is the Image on the slider's object.
  Color fillColor{0.28f, 0.69f, 0.40f, 1};

 private:
  float Clamped(float value) const {
    value = std::clamp(value, min_, max_);
    return wholeNumbers ? std::round(value) : value;
  }
  float min_ = 0;
  float max_ = 1;
  float value_ = 0;
};

}  // namespace mt
