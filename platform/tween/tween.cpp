/*
 * Advances an engine's tweens and writes their eased values through callbacks. Starting one only
 * appends an entry; the tween phase later adds the frame's delta, maps elapsed time onto the curve
 * and drops ended entries after its loop. Handle and entry share one flag, so a stopped tween ends
 * when the phase next reads it.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/placement.h"

namespace mt {
namespace {

constexpr double kTimeEpsilon = 1e-9;

}  // namespace

// The end (t = 1) is `to` itself: from + (to - from) * 1 can miss it by a rounding step.
float Lerp(float from, float to, float t) {
  return t >= 1 ? to : from + (to - from) * t;
}

Vec3 Lerp(Vec3 from, Vec3 to, float t) {
  return {Lerp(from.x, to.x, t), Lerp(from.y, to.y, t), Lerp(from.z, to.z, t)};
}

float EaseAt(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  float u = 1 - t;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::QuadraticOut:
      return 1 - u * u;
    case Ease::CubicOut:
      return 1 - u * u * u;
    case Ease::QuinticOut:
      return 1 - u * u * u * u * u;
    case Ease::QuinticInOut:
      // The halves meet at t = 0.5, where each gives 16 * 0.03125 = 0.5.
      return t < 0.5f ? 16 * t * t * t * t * t : 1 - 16 * u * u * u * u * u;
    case Ease::SineInOut:
      return float(-(std::cos(std::numbers::pi * double(t)) - 1) / 2);
  }
  return t;
}

TweenHandle TweenRunner::Start(TweenSettings settings, std::function<bool(float)> apply) {
  auto running = std::make_shared<bool>(true);
  tweens_.push_back({std::move(settings), std::move(apply), running, engine_.time().frame, 0});
  return TweenHandle(running);
}

void TweenRunner::RunPhase() {
  const FrameTime& time = engine_.time();
  // Callbacks may start tweens: those are appended and wait for the next frame.
  size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) {
    if (!*tweens_[i].running || tweens_[i].madeInFrame >= time.frame) continue;
    Running& tween = tweens_[i];
    tween.elapsed += tween.settings.time == TweenTime::Game ? time.gameDelta : time.realDelta;
    // Ten deltas of 0.1 sum to 0.9999999999999999, and the epsilon still ends a one-second tween
    // on that frame. A duration of 0 is done at once, which also keeps it out of the division
    // below.
    bool done = tween.elapsed + kTimeEpsilon >= tween.settings.seconds;
    float progress =
        done ? 1.0f : EaseAt(tween.settings.ease, float(tween.elapsed / tween.settings.seconds));
    if (!tween.apply(progress)) {
      *tween.running = false;
      continue;
    }
    if (!done) continue;
    *tween.running = false;
    // Moved out first: a callback that starts a tween can reallocate tweens_, which would destroy
    // the function while it runs.
    std::function<void()> onDone = std::move(tween.settings.onDone);
    if (onDone) onDone();  // may append to tweens_; `tween` is not used after this
  }
  // Erasing waits until here so that the loop's indices stay valid.
  std::erase_if(tweens_, [](const Running& tween) { return !*tween.running; });
}

TweenHandle Tween::Scale(Placement& target, Vec3 to, TweenSettings settings) {
  return Drive(target, target.scale(), to, std::move(settings),
               [](Placement& placement, Vec3 scale) { placement.SetScale(scale); });
}

size_t Tween::RunningCount(const Engine& engine) {
  const TweenRunner* runner = TweenRunner::Find(engine);
  return runner ? runner->running() : 0;
}

}  // namespace mt
