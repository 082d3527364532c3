// The colouring loop of the gameplay scene: the brush follows the pointer, a press on a part
// paints it with the brush's colour, and the last paint pulses the picture and completes the
// activity.
//
// A paint: the part takes the brush's colour, pops from scale 0 to 1 over 0.1 s of game time,
// and when the pop ends it is marked filled and judged against the swatch index the paint was
// started with, the bubble sound plays, the brush empties and the accuracy is refreshed. The
// brush stays loaded during the pop, so a second part tapped within it gets the same colour.
// After the last part: confetti, the picture grows to scale 2 over 0.1 s (game time), returns
// to its scale over 1 s (quintic ease-out, real time), then the activity completes and the
// panel's accuracy line shows "Accuracy: N%". From then on taps are ignored.
//
// Each completed paint is recorded in the run trace as kind "paint": the part's name and index,
// the swatch it was painted with, whether that matched, and the picture's accuracy after it.
#pragma once

#include <cstdint>

#include "frame/singleton.h"
#include "game/brush.h"
#include "game/shape_holder.h"
#include "game/ui_manager.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/engine/geometry.h"

namespace mt {

class GameManager : public Singletonn<GameManager> {
 public:
  Handle<Brush> brush;
  Color currentColor;
  SoundClip bubble_sound;
  int32_t currentColorIndex = 0;  // the last swatch chosen
  Handle<ShapeHolder> currentShape;
  bool isShapeFilled = false;

 protected:
  void OnSceneStart() override;
  void OnFrame() override;

 private:
  void RayCast2D();
  void PaintCompleted(const Handle<ImagePart>& part, int32_t paintedColorIndex);
  void PictureCompleted(bool allMatched);

  Handle<SoundSource> audioSource;
  Vec3 Postion;  // the pointer in the world, z fixed at -5
  Handle<UIManager> uimanager;
  Handle<Camera> camera_;  // the primary camera, looked up again only when it goes away
};

}  // namespace mt
