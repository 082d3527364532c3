// Value tweens: animate a scale or a slider's value to a target over a duration, along a named
// ease curve, on game time (follows the time scale) or real time (does not), then call back.
//
//   Tween::Scale(placement, {1, 1, 1}, {.seconds = 0.1, .onDone = [part] { ... }});
//   Tween::SliderValue(slider, 3, {.seconds = 2, .ease = Ease::QuinticOut, .time =
//   TweenTime::Real});
//
// The start value is read when the tween is made. Tweens advance in the frame's tween phase,
// from the frame after the one they were made in, in the order they were made; the last step
// writes the target exactly, then the completion callback runs in the same phase. Several tweens
// may drive one target; none stops another. A tween whose target is destroyed, or whose handle
// is stopped, ends without its callback. Callbacks keep handles, never raw pointers.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/geometry.h"

namespace mt {

class Placement;

enum class Ease {
  Linear,
  QuadraticOut,
  CubicOut,
  QuinticOut,
  QuinticInOut,
  SineInOut,
};
// The curve of a tween that names none.
inline constexpr Ease kDefaultEase = Ease::CubicOut;

// The curve's value at t in [0, 1]; 0 at 0 and 1 at 1.
float EaseAt(Ease ease, float t);

enum class TweenTime { Game, Real };

struct TweenSettings {
  double seconds = 0;  // 0 or less: the target is reached at the next tween phase
  Ease ease = kDefaultEase;
  TweenTime time = TweenTime::Game;
  std::function<void()> onDone = {};
};

// The caller's view of a tween. Copies share the same tween.
class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(std::shared_ptr<bool> running) : running_(std::move(running)) {}
  bool Running() const { return running_ && *running_; }
  void Stop() {
    if (running_) *running_ = false;
  }

 private:
  std::shared_ptr<bool> running_;
};

// What the tweens drive, without naming the widgets: a UI rectangle (platform/ui/ui_rect.h) has
// a `scale` it stretches by; a slider (platform/ui/slider.h) a value it reads and sets.
template <class T>
concept ScaledRect = std::derived_from<T, Component> && requires(T& rect, Vec3 scale) {
  { rect.scale } -> std::convertible_to<Vec3>;
  rect.scale = scale;
};
template <class T>
concept ValueSlider = std::derived_from<T, Component> && requires(T& slider, float value) {
  { slider.value() } -> std::convertible_to<float>;
  slider.SetValue(value);
};

// The tweens' interpolation: at t = 1 exactly `to`.
float Lerp(float from, float to, float t);
Vec3 Lerp(Vec3 from, Vec3 to, float t);

class Tween {
 public:
  static TweenHandle Scale(Placement& target, Vec3 to, TweenSettings settings);
  template <ScaledRect Rect>
  static TweenHandle Scale(Rect& target, Vec3 to, TweenSettings settings) {
    return Drive(target, Vec3(target.scale), to, std::move(settings),
                 [](Rect& rect, Vec3 scale) { rect.scale = scale; });
  }
  template <ValueSlider Slider>
  static TweenHandle SliderValue(Slider& target, float to, TweenSettings settings) {
    return Drive(target, float(target.value()), to, std::move(settings),
                 [](Slider& slider, float value) { slider.SetValue(value); });
  }
  // Tweens still running on this engine.
  static size_t RunningCount(const Engine& engine);

 private:
  // Moves the target's value from `from` to `to`: `write` sets it while the target lives.
  template <class Target, class Value, class Write>
  static TweenHandle Drive(Target& target, Value from, Value to, TweenSettings settings,
                           Write write);
};

// Runs the tweens of one engine in its tween phase.
class TweenRunner : public EngineService<TweenRunner> {
 public:
  explicit TweenRunner(Engine& engine) : engine_(engine) {
    engine.AddPhaseHook(FramePhase::Tweens, [this] { RunPhase(); });
  }

  // `apply` writes the eased progress (0 to 1) to the target and returns false once the target
  // is gone.
  TweenHandle Start(TweenSettings settings, std::function<bool(float)> apply);
  void RunPhase();
  size_t running() const { return tweens_.size(); }

 private:
  struct Running {
    TweenSettings settings;
    std::function<bool(float)> apply;
    std::shared_ptr<bool> running;
    int64_t madeInFrame;
    double elapsed = 0;
  };
  Engine& engine_;
  std::vector<Running> tweens_;
};

template <class Target, class Value, class Write>
TweenHandle Tween::Drive(Target& target, Value from, Value to, TweenSettings settings,
                         Write write) {
  Handle<Target> handle = target.template handle<Target>();
  return TweenRunner::Of(target.engine())
      .Start(std::move(settings), [handle, from, to, write](float t) {
        Target* live = handle.get();
        if (!live) return false;
        write(*live, Lerp(from, to, t));
        return true;
      });
}

}  // namespace mt
