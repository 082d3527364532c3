// Building blocks the menu scene builders share, so that every screen uses the same palette,
// sizes and shapes (frame/ui/style.h): full-screen roots, labels, buttons of at least a touch
// target's size, and the loading overlay.
#pragma once

#include <memory>
#include <string>

#include "frame/flow/loading.h"
#include "platform/engine/engine.h"
#include "platform/engine/geometry.h"
#include "platform/ui/ui.h"

namespace mt::scenes {

// Sizes below are in dp; these helpers turn them into the device's pixels.
struct Layout {
  explicit Layout(Engine& engine) : device(engine.device()) {}
  float Dp(float dp) const;
  Vec2 Dp(float width, float height) const { return {Dp(width), Dp(height)}; }
  Vec2 Screen() const { return {float(device.screenWidth), float(device.screenHeight)}; }
  const Device& device;
};

// A UI object placed at `anchor` of its parent, moved by `offset` pixels, `size` pixels large.
SceneObject& UiObject(Engine& engine, const std::string& name, SceneObject* parent, Vec2 anchor,
                      Vec2 offset, Vec2 size);
// A full-screen root, over a full-screen root "Backdrop" of the background colour.
SceneObject& ScreenRoot(Engine& engine, const std::string& name);
// A text on its own object, filling the parent's width at the anchor.
Text& Label(Engine& engine, const std::string& name, SceneObject& parent, const std::string& text,
            float fontSizeDp, Color color, Vec2 anchor, Vec2 offset, Vec2 size);

// A button: a coloured rectangle with a centred label (child "Label"), drawn darker while it is
// pressed (PressedLook); at least the touch target's size on both sides.
struct ButtonLook {
  Color fill;
  Color text;
  float fontSizeDp;
};
ButtonLook PrimaryLook();
ButtonLook SurfaceLook();  // on the background
ButtonLook QuietLook();    // on a card or panel
Button& MakeButton(Engine& engine, const std::string& name, SceneObject& parent,
                   const std::string& label, ButtonLook look, Vec2 anchor, Vec2 offset, Vec2 size);
// Binds a click to an operation of a component on `target`.
void Bind(Button& button, SceneObject& target, const std::string& operation,
          OperationArgument argument = {});

// A ring (a circle's edge, `width` a fraction of the box's side) in the unit box, for marks
// around round things.
std::shared_ptr<const SpriteShape> RingShape(float width);

// The loading screen of a scene: root "Loading" with its overlay "Loading/Overlay" (a scrim
// that takes every click, and a "Loading…" line), inactive until a load starts, and the
// scene's entrance "Loading/Fade" (FadeIn), which eases the scene in over its first frames.
Loading& MakeLoading(Engine& engine);

}  // namespace mt::scenes
