#include "game/picture_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/activity_manager.h"
#include "game/part_numbers.h"
#include "game/picture_loader.h"
#include "platform/engine/engine.h"
#include "platform/engine/placement.h"
#include "platform/render/sprite.h"

namespace mt {
namespace {

// Where the low edge of an interval `size` long may lie so that it stays within [low, high]
// when it is the shorter, and holds all of [low, high] when it is the longer.
struct Range {
  float from, to;
};
Range Keep(float low, float high, float size) {
  return size <= high - low ? Range{low, high - size} : Range{high - size, low};
}

}  // namespace

bool PictureView::Ready() {
  Camera* camera = camera_.get();
  if (!camera || !camera->IsActiveAndEnabled()) {
    camera = Camera::Primary(engine());
    camera_ = camera ? camera->handle<Camera>() : Handle<Camera>();
    fitted_ = false;
  }
  const Placement* eye = camera ? camera->object().Get<Placement>() : nullptr;
  if (!eye) return false;
  if (!fitted_) {
    fittedEye_ = eye->position();
    fittedHalfHeight_ = camera->halfHeight;
    zoom_ = 1;
    centre_ = {fittedEye_.x, fittedEye_.y};
    fitted_ = true;
  }

  ActivityManager* activities = ActivityManager::Instance();
  const Activity* activity = activities ? activities->currentActivity.get() : nullptr;
  Handle<ShapeHolder> shown = activity ? activity->currentShape : Handle<ShapeHolder>();
  if (shown != picture_) {
    picture_ = shown;
    minX_ = minY_ = std::numeric_limits<float>::max();
    maxX_ = maxY_ = std::numeric_limits<float>::lowest();
    if (const ShapeHolder* shape = picture_.get())
      for (const Handle<ImagePart>& part : shape->imageParts) {
        const Sprite* sprite = part ? part->object().Get<Sprite>() : nullptr;
        if (!sprite || !sprite->shape) continue;
        WorldMap map = WorldMapOf(part->object());
        for (const Ring& ring : sprite->shape->rings)
          for (Vec2 local : ring) {
            Vec2 world = map.Apply(local);
            minX_ = std::min(minX_, world.x);
            maxX_ = std::max(maxX_, world.x);
            minY_ = std::min(minY_, world.y);
            maxY_ = std::max(maxY_, world.y);
          }
      }
  }
  return picture_ && minX_ <= maxX_ && minY_ <= maxY_ && fittedHalfHeight_ > 0 &&
         std::isfinite(fittedHalfHeight_);
}

void PictureView::Apply() {
  Camera* camera = camera_.get();
  Placement* eye = camera ? camera->object().Get<Placement>() : nullptr;
  if (!eye) return;
  if (zoom_ <= 1) {  // the fitted view itself, not a clamp of it
    zoom_ = 1;
    centre_ = {fittedEye_.x, fittedEye_.y};
  }
  const Device& device = engine().device();
  float width = device.screenWidth > 0 ? float(device.screenWidth) : 1;
  float height = device.screenHeight > 0 ? float(device.screenHeight) : 1;
  float aspect = camera->aspect();
  // The area's edges as offsets from the camera's centre, in world units at a half height.
  auto edges = [&](float halfHeight, float* left, float* right, float* bottom, float* top) {
    *left = (area.left / width * 2 - 1) * halfHeight * aspect;
    *right = ((area.left + area.width) / width * 2 - 1) * halfHeight * aspect;
    *top = (1 - area.top / height * 2) * halfHeight;
    *bottom = (1 - (area.top + area.height) / height * 2) * halfHeight;
  };
  float fitLeft, fitRight, fitBottom, fitTop;
  edges(fittedHalfHeight_, &fitLeft, &fitRight, &fitBottom, &fitTop);
  float halfHeight = fittedHalfHeight_ / zoom_;
  float left, right, bottom, top;
  edges(halfHeight, &left, &right, &bottom, &top);

  // One axis: the centre that keeps the area's view on the picture and inside the fitted view.
  auto clamp = [](float centre, float low, float high, float fittedLow, float fittedHigh,
                  float pictureLow, float pictureHigh) {
    float size = high - low;
    Range picture = Keep(pictureLow, pictureHigh, size);
    Range fitted{fittedLow, fittedHigh - size};
    Range both{std::max(picture.from, fitted.from), std::min(picture.to, fitted.to)};
    Range use = both.from <= both.to ? both : picture;
    return std::clamp(centre + low, use.from, use.to) - low;
  };
  if (zoom_ > 1) {
    centre_.x = clamp(centre_.x, left, right, fittedEye_.x + fitLeft, fittedEye_.x + fitRight,
                      minX_, maxX_);
    centre_.y = clamp(centre_.y, bottom, top, fittedEye_.y + fitBottom, fittedEye_.y + fitTop,
                      minY_, maxY_);
  }
  camera->halfHeight = halfHeight;
  eye->SetPosition({centre_.x, centre_.y, fittedEye_.z});
}

void PictureView::ZoomAt(ScreenPoint at, float factor) {
  if (!Ready() || !std::isfinite(factor) || factor <= 0) return;
  Camera* camera = camera_.get();
  float zoom = std::clamp(zoom_ * factor, 1.0f, kMostZoom);
  if (zoom == zoom_) return;
  // The picture point under `at` stays under it: the centre moves by the change of that
  // point's offset from it.
  Vec3 before = camera->ScreenToWorld(at, 0);
  float ratio = zoom_ / zoom;
  centre_.x = before.x - (before.x - centre_.x) * ratio;
  centre_.y = before.y - (before.y - centre_.y) * ratio;
  zoom_ = zoom;
  Apply();
  if (const ShapeHolder* shape = picture_.get()) {
    ZoomNumbers(shape->imageParts, zoom_);
    ZoomLines(shape->object(), zoom_);
  }
}

void PictureView::PanBy(ScreenPoint from, ScreenPoint to) {
  if (!Ready() || zoom_ <= 1) return;
  const Camera* camera = camera_.get();
  Vec3 a = camera->ScreenToWorld(from, 0), b = camera->ScreenToWorld(to, 0);
  centre_.x -= b.x - a.x;
  centre_.y -= b.y - a.y;
  Apply();
}

void PictureView::Fit() {
  pressing_ = dragging_ = pinching_ = false;
  if (!fitted_ || zoom_ == 1) return;
  zoom_ = 1;  // from a zoom above 1, or from ShowIn's below
  Apply();
  if (const ShapeHolder* shape = picture_.get()) {
    ZoomNumbers(shape->imageParts, 1);
    ZoomLines(shape->object(), 1);
  }
}

void PictureView::ShowIn(ScreenRect rect) {
  pressing_ = dragging_ = pinching_ = false;
  if (!Ready() || rect.width <= 0 || rect.height <= 0) return;
  Camera* camera = camera_.get();
  Placement* eye = camera->object().Get<Placement>();
  const Device& device = engine().device();
  float width = float(std::max(device.screenWidth, 1)),
        height = float(std::max(device.screenHeight, 1));
  float pictureWidth = maxX_ - minX_, pictureHeight = maxY_ - minY_;
  if (pictureWidth <= 0 || pictureHeight <= 0) return;
  // Screen pixels per world unit that fit the picture in the rectangle; the camera's half
  // height shows the screen's height at that scale.
  float perUnit = std::min(rect.width / pictureWidth, rect.height / pictureHeight);
  float halfHeight = height / (2 * perUnit);
  ScreenPoint centre = rect.Centre();
  centre_ = {(minX_ + maxX_) / 2 - (centre.x - width / 2) / perUnit,
             (minY_ + maxY_) / 2 + (centre.y - height / 2) / perUnit};
  zoom_ = fittedHalfHeight_ / halfHeight;
  camera->halfHeight = halfHeight;
  eye->SetPosition({centre_.x, centre_.y, fittedEye_.z});
  if (const ShapeHolder* shape = picture_.get()) ZoomNumbers(shape->imageParts, zoom_);
}

void PictureView::Pinch(const Pointer::Touch& a, const Pointer::Touch& b) {
  if (!pinching_ || b.finger != pinchFinger_) {  // a new pair: measured from here
    pinching_ = dragging_ = true;
    pinchFinger_ = b.finger;
    pinchA_ = a.position;
    pinchB_ = b.position;
    return;
  }
  ScreenPoint before{(pinchA_.x + pinchB_.x) / 2, (pinchA_.y + pinchB_.y) / 2};
  ScreenPoint now{(a.position.x + b.position.x) / 2, (a.position.y + b.position.y) / 2};
  float was = std::hypot(pinchB_.x - pinchA_.x, pinchB_.y - pinchA_.y);
  float is = std::hypot(b.position.x - a.position.x, b.position.y - a.position.y);
  pinchA_ = a.position;
  pinchB_ = b.position;
  // Fingers on the same spot give no ratio; the zoom waits for them to part.
  if (was >= 1 && is >= 1) ZoomAt(before, is / was);
  PanBy(before, now);
}

std::optional<ScreenPoint> PictureView::Follow(const Pointer& pointer, bool enabled) {
  if (!enabled) {
    pressing_ = dragging_ = pinching_ = false;
    return std::nullopt;
  }
  ScreenPoint at = pointer.position();
  bool ready = Ready();
  if (ready && pointer.wheel() != 0 && area.Contains(at))
    ZoomAt(at, std::pow(wheelStep, pointer.wheel()));
  if (pointer.pressedThisFrame()) {
    pressing_ = dragging_ = pinching_ = false;
    if (!area.Contains(at)) return std::nullopt;
    if (!pointer.touching() && (!ready || zoom_ <= 1)) return at;
    pressing_ = true;
    pressedAt_ = last_ = at;
    // Fingers that came down together are followed from this frame on.
  }
  if (!pressing_) return std::nullopt;
  const std::vector<Pointer::Touch>& touches = pointer.touches();
  if (ready && touches.size() >= 2) {
    // The second finger stays the one the pinch began with while it is down.
    const Pointer::Touch* partner = &touches[1];
    for (size_t i = 2; i < touches.size(); ++i)
      if (pinching_ && touches[i].finger == pinchFinger_) partner = &touches[i];
    Pinch(touches[0], *partner);
    last_ = at;
  } else {
    if (pinching_) {  // the second finger lifted: the one left drags on from here
      pinching_ = false;
      last_ = at;
    }
    if (std::hypot(at.x - pressedAt_.x, at.y - pressedAt_.y) > slop) dragging_ = true;
    if (dragging_) {
      PanBy(last_, at);
      last_ = at;
    }
  }
  if (pointer.held()) return std::nullopt;
  pressing_ = false;
  if (dragging_) return std::nullopt;
  return pressedAt_;
}

}  // namespace mt
