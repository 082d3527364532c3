// Zoom and pan of the gameplay picture.
//
//   PictureView& view = object.Add<PictureView>();
//   view.area = {left, top, width, height};  // where the picture is fitted on the screen
//   // each frame, from the colouring loop:
//   if (std::optional<ScreenPoint> tap = view.Follow(engine.pointer(), true)) Paint(*tap);
//
// The view is the primary camera's: zooming in narrows the camera's half height and panning
// moves it, so a point query at the world point under a tap finds the part drawn there at any
// zoom. The scene's camera is the fitted view (zoom 1); the view zooms from there to kMostZoom.
//
// Gestures, on the picture's area of the screen only:
// - The mouse wheel zooms about the pointer: the picture point under it stays under it.
// - Zoomed in, a press is a tap only when it is released within `slop` pixels of where it went
//   down; a press that moves farther drags the picture (and paints nothing). At zoom 1 there is
//   nothing to pan, and a mouse press is a tap at once, as it is without a view.
// - A finger is a tap on its release at any zoom (within the slop, as above), so that a second
//   finger can still join it: two fingers pinch and drag. The picture point under their
//   midpoint stays under it while the zoom follows the change of their distance; what the
//   fingers do after a pinch paints nothing (one finger left down goes on dragging).
//
// Limits: where the visible picture area is smaller than the picture, it stays on the picture;
// where it is larger, the whole picture stays in view; and nothing is ever shown that the
// fitted view did not reach. At zoom 1 the camera is exactly where the scene put it.
//
// The part numbers follow the zoom (ZoomNumbers, game/part_numbers.h). Fit() returns to zoom 1
// at once; ShowIn() shows the whole picture in a smaller part of the screen, which the colouring
// loop asks for when the picture is complete, so that the pulse and the completion panel show
// the whole picture.
#pragma once

#include <optional>

#include "game/shape_holder.h"
#include "platform/engine/component.h"
#include "platform/input/pointer.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_rect.h"

namespace mt {

class PictureView : public Component {
 public:
  // The most the picture is enlarged: part shapes are drawn at the zoomed resolution, so their
  // textures grow with its square.
  static constexpr float kMostZoom = 4;

  ScreenRect area;          // the screen pixels the picture is fitted in
  float slop = 12;          // pixels a press may move and still be a tap
  float wheelStep = 1.25f;  // zoom factor per wheel notch

  // One frame of the pointer, before taps are handled: zooms and pans, and gives the screen
  // point of a tap that is due in this frame. With `enabled` false (the picture takes no
  // input) nothing happens and a press under way is dropped.
  std::optional<ScreenPoint> Follow(const Pointer& pointer, bool enabled);

  float zoom() const { return zoom_; }
  // Zooms by `factor` about a screen point, within the limits.
  void ZoomAt(ScreenPoint at, float factor);
  // Moves the picture with the pointer from one screen point to another, within the limits.
  void PanBy(ScreenPoint from, ScreenPoint to);
  // Back to zoom 1, the camera where the scene put it.
  void Fit();
  // Shows the whole picture as large as it fits in `rect` of the screen, centred on it (the
  // completion shows the finished picture above its panel): a view that no gesture reaches,
  // smaller than the fitted one. Fit() returns from it.
  void ShowIn(ScreenRect rect);

 private:
  // Finds the camera and the picture, and keeps the camera's fitted view; false without them.
  bool Ready();
  // Puts the camera at the current zoom and centre, within the limits.
  void Apply();

  Handle<Camera> camera_;
  Handle<ShapeHolder> picture_;
  bool fitted_ = false;  // the camera's fitted view is known
  Vec3 fittedEye_;
  float fittedHalfHeight_ = 0;
  // The picture's world bounds when it was first seen (before any pulse).
  float minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
  float zoom_ = 1;
  Vec2 centre_;  // the camera's x and y

  // Follows two fingers: zooms by the change of their distance and pans by their midpoint's move.
  void Pinch(const Pointer::Touch& a, const Pointer::Touch& b);

  bool pressing_ = false;  // a press on the area that may still be a tap or a drag
  bool dragging_ = false;  // it moved beyond the slop, or pinched: no tap
  ScreenPoint pressedAt_, last_;
  bool pinching_ = false;        // two fingers are followed
  int pinchFinger_ = 0;          // the second finger's id
  ScreenPoint pinchA_, pinchB_;  // where the two fingers were last frame
};

}  // namespace mt
