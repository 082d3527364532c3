// The colouring loop of the gameplay scene: the brush follows the pointer, a press on a part
// paints it with the brush's colour, and the last paint pulses the picture and completes the
// activity.
//
// A paint: the part takes the brush's colour, pops from scale 0 to 1 over 0.1 s of game time,
// and when the pop ends it is marked filled and judged against the swatch index the paint was
// started with, the bubble sound plays, the brush empties and the accuracy is refreshed. The
// brush stays loaded during the pop, so a second part tapped within it gets the same colour.
// The brush empties only when no colour was chosen since the paint began: a swatch tapped
// while the part pops in is the player's next choice and stays loaded.
// After the last part: confetti, the picture grows to scale 2 over 0.1 s (game time), returns
// to the scale it had before over 1 s (quintic ease-out, real time), then the activity
// completes, judged by the picture as it stands then (three stars only if every part has its
// own colour), and the panel's accuracy line shows "Accuracy: N%". From then on taps are
// ignored. The picture pulses once: a paint that ends during the pulse (a part tapped within
// the last one's pop) counts towards the verdict but starts nothing of its own. A paint that
// ends after the level was completed otherwise (Skip during the last pop) only fills its part.
//
// With a PictureView (game/picture_view.h) the picture zooms and pans under the pointer, and the
// view decides which presses are taps: only those on the picture's area, and, zoomed in, only
// those released without a drag. When the last part is painted the view shows the whole picture
// in `completionArea` (where the completion panel leaves it in view, and small enough that the
// pulse to twice its size stays on the screen), or the fitted picture without one; a completion
// by Skip shows it there too once the panel is open. Without a view, every press on the screen
// is a tap at once.
//
// A part thinner than a finger has a touch area reaching kFingerRadiusDp round it (see
// TouchedPart), so that it can be painted at the fitted view. A tap on an unpainted part whose
// number waits for the zoom (under 10 dp at this zoom) zooms there first instead of painting.
//
// Each completed paint is recorded in the run trace as kind "paint": the part's name and index,
// the swatch it was painted with, whether that matched, and the picture's accuracy after it.
#pragma once

#include <cstdint>

#include "frame/singleton.h"
#include "game/brush.h"
#include "game/picture_view.h"
#include "game/shape_holder.h"
#include "game/ui_manager.h"
#include "platform/audio/audio.h"
#include "platform/engine/geometry.h"
#include "platform/physics2d/physics2d.h"
#include "platform/render/camera.h"

namespace mt {

class GameManager : public Singletonn<GameManager> {
 public:
  Handle<Brush> brush;
  Color currentColor;
  SoundClip bubble_sound;
  int32_t currentColorIndex = 0;  // the last swatch chosen
  Handle<ShapeHolder> currentShape;
  bool isShapeFilled = false;
  Handle<PictureView> pictureView;  // none: no zoom, and every press is a tap
  ScreenRect completionArea;        // where the finished picture shows; empty: the fitted view

  // Loads the brush with a colour the player chose (a swatch or a "BrushColor" source).
  void LoadBrush(Color color);

 protected:
  void OnSceneStart() override;
  void OnFrame() override;

 private:
  // Tap handling at a world point.
  void RayCast2D(Vec2 at);
  // The part a tap at `at` means, given what the point query hit there: a part thinner than a
  // finger within kFingerRadiusDp of the tap gets the tap when it is unpainted and of the
  // loaded swatch's number and the hit part is not (so a thin part can be reached beside a
  // painted neighbour), or when the tap hit nothing at all (its drawn edge lies a little
  // outside its exact shape).
  HitPolygon* TouchedPart(Vec2 at, HitPolygon* hit);
  static constexpr float kFingerRadiusDp = 12;
  // A tap on an unpainted part whose number is too small to read at this zoom zooms the picture
  // about the tap until it reads (at most PictureView::kMostZoom) instead of painting; true when
  // it did.
  bool ZoomToSmallNumber(const SceneObject& target, Vec2 at);
  // What a paint keeps from the moment it began.
  struct PaintStart {
    int32_t colorIndex;   // the swatch the part is judged by
    uint32_t brushLoads;  // brushLoads_ then: the brush empties only if no colour came since
  };
  void PaintCompleted(const Handle<ImagePart>& part, PaintStart start);
  void PictureCompleted();
  // The view shows the whole picture for the completion.
  void ShowFinishedPicture();

  Handle<SoundSource> audioSource;
  Vec3 Postion;  // the pointer in the world, z fixed at -5
  Handle<UIManager> uimanager;
  Handle<Camera> camera_;    // the primary camera, looked up again only when it goes away
  uint32_t brushLoads_ = 0;  // colours chosen in this scene
  bool finishedShown_ = false;
};

}  // namespace mt
