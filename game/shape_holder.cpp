/*
 * Counts filled and matched parts through the handles in imageParts and turns the matched count
 * into a slider position and a whole percentage. OnEnabled fetches the manager and slider that
 * SetAccuracy later writes to, so it has to run first for the result to reach the screen. Without
 * a slider the percentage is still computed, against the part count.
 */
#include "game/shape_holder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "game/ui_manager.h"
#include "platform/tween/tween.h"
#include "platform/ui/text.h"

namespace mt {

bool ShapeHolder::AllPartsFilled() const {
  // A handle whose part is gone counts as unfilled, so one such entry keeps the result false.
  return std::all_of(imageParts.begin(), imageParts.end(),
                     [](const Handle<ImagePart>& part) { return part && part->isFilled; });
}

bool ShapeHolder::AllColorsMatched() const {
  return std::all_of(imageParts.begin(), imageParts.end(),
                     [](const Handle<ImagePart>& part) { return part && part->isMatched; });
}

void ShapeHolder::OnEnabled() {
  UIManager* ui = UIManager::Instance();
  manager = ui ? ui->handle<UIManager>() : Handle<UIManager>();
  accuracySlider = ui ? ui->accuracySlider : Handle<Slider>();
  if (Slider* slider = accuracySlider.get()) {
    slider->SetMaxValue(float(imageParts.size()));
    slider->SetValue(0);
  }
}

void ShapeHolder::SetAccuracy() {
  auto matched =
      int32_t(std::count_if(imageParts.begin(), imageParts.end(),
                            [](const Handle<ImagePart>& part) { return part && part->isMatched; }));
  Slider* slider = accuracySlider.get();
  if (slider)
    Tween::SliderValue(*slider, float(matched),
                       {.seconds = 2, .ease = Ease::QuinticOut, .time = TweenTime::Real});
  float max = slider ? slider->maxValue() : float(imageParts.size());
  // Uses the matched count, not the slider's value, which is still gliding: 3 of 8 gives 37.5,
  // stored as 37.
  currentPercentage = PercentageFilled(float(matched), max);
  if (UIManager* ui = manager.get())
    if (Text* text = ui->percentageAccuracy_txt.get())
      text->text = fmt::format("{0}%", currentPercentage);
}

int32_t ShapeHolder::PercentageFilled(float currentSliderValue, float maxSliderValue) const {
  double share = double(currentSliderValue) / double(maxSliderValue) * 100;
  // 0 / 0 and x / 0 are not a share of anything; converting them to an integer is undefined.
  if (!std::isfinite(share)) return 0;
  // Clamped before the cast, because converting an out-of-range double to an integer is undefined.
  share = std::clamp(share, double(std::numeric_limits<int32_t>::min()),
                     double(std::numeric_limits<int32_t>::max()));
  return int32_t(std::trunc(share));
}

}  // namespace mt
