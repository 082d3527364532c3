// ScreenOrientation_Handler: lays out an in-house app-open or native window for the screen's
// orientation and the device type, each time its object is enabled (so a turn of the screen
// shows at the next enable). Upright portrait is portrait; every other orientation, upside-down
// portrait included, is landscape.
//   Native:  the window moves under the portrait or the landscape container and fills it; both
//            containers are switched on with their own images off.
//   AppOpen: the window keeps its place in the tree and gets, as position (x, y up) and height,
//            tablet portrait (0, 250) and 600, phone portrait (0, 350) and 480, landscape (0, 0)
//            and 850; its width follows its parent's, as the scene stretches it.
#pragma once

#include "platform/engine/engine.h"
#include "platform/engine/geometry.h"

namespace mt {

class UiRect;

class ScreenOrientation_Handler : public Component {
 public:
  enum class InHouseType { AppOpen = 0, Native = 1 };

  InHouseType m_Inhouse = InHouseType::AppOpen;
  Handle<SceneObject> Landscape_Container;
  Handle<SceneObject> Potrait_Container;
  Handle<UiRect> uiElement;

  // Position (x right, y up, from the parent's centre) and size delta of a rectangle that
  // stretches across its parent: width = parent's width + size.x, height = size.y.
  void SetImageTransform(UiRect& rect, Vec2 pos, Vec2 size);

 protected:
  void OnEnabled() override;
};

}  // namespace mt
