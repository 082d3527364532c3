/*
 * Assembles screens from one primitive, UiObject, which creates an object and gives it its place;
 * labels, buttons, backdrops and overlays then add their own components to it. Font sizes and
 * style constants are in dp and are converted here through Layout, while offsets and sizes passed
 * in are already pixels. The returned references let scene builders adjust or bind what was made.
 */
#include "frame/ui/scene_parts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "frame/ui/fade_in.h"
#include "frame/ui/pressed_look.h"
#include "frame/ui/style.h"

namespace mt::scenes {

float Layout::Dp(float dp) const {
  return style::Dp(device, dp);
}

// A null parent makes the object a root, as ScreenRoot does for both of its objects.
SceneObject& UiObject(Engine& engine, const std::string& name, SceneObject* parent, Vec2 anchor,
                      Vec2 offset, Vec2 size) {
  SceneObject& object = engine.CreateObject(name, parent);
  UiRect& rect = object.Add<UiRect>();
  rect.anchor = anchor;
  rect.offset = offset;
  rect.size = size;
  return object;
}

SceneObject& ScreenRoot(Engine& engine, const std::string& name) {
  Layout layout(engine);
  // The background is a root of its own, drawn first, so that the screen's root can be fitted
  // into the safe area while the background still fills the whole screen.
  UiObject(engine, "Backdrop", nullptr, {0.5f, 0.5f}, {}, layout.Screen()).Add<Image>().color =
      style::kBackground;
  return UiObject(engine, name, nullptr, {0.5f, 0.5f}, {}, layout.Screen());
}

Text& Label(Engine& engine, const std::string& name, SceneObject& parent, const std::string& text,
            float fontSizeDp, Color color, Vec2 anchor, Vec2 offset, Vec2 size) {
  Layout layout(engine);
  SceneObject& object = UiObject(engine, name, &parent, anchor, offset, size);
  Text& label = object.Add<Text>();
  label.text = text;
  label.color = color;
  label.fontSize = layout.Dp(fontSizeDp);
  return label;
}

ButtonLook PrimaryLook() {
  return {style::kPrimary, style::kOnPrimary, style::kTextTitle};
}
ButtonLook SurfaceLook() {
  return {style::kSurface, style::kText, style::kTextBody};
}
ButtonLook QuietLook() {
  return {style::kSurfaceShade, style::kText, style::kTextBody};
}

Button& MakeButton(Engine& engine, const std::string& name, SceneObject& parent,
                   const std::string& label, ButtonLook look, Vec2 anchor, Vec2 offset, Vec2 size) {
  Layout layout(engine);
  float least = layout.Dp(style::kTouchTarget);
  // Enlarged before anything is created, so the rectangle, the corner radius and the label all use
  // the same final size. At 320 dpi the least side is 96 pixels, so 200 by 60 becomes 200 by 96.
  size = {std::max(size.x, least), std::max(size.y, least)};
  SceneObject& object = UiObject(engine, name, &parent, anchor, offset, size);
  Image& fill = object.Add<Image>();
  fill.color = look.fill;
  // Half the height is the largest radius that still fits. With the present style the other term
  // wins: 12 dp against at least 24.
  fill.cornerRadius = std::min(size.y / 2, layout.Dp(style::kCorner) * 0.75f);
  Label(engine, "Label", object, label, look.fontSizeDp, look.text, {0.5f, 0.5f}, {}, size);
  // Has to sit on the same object as the fill, since it looks up the image and the rectangle on
  // its own object.
  object.Add<PressedLook>();
  return object.Add<Button>();
}

void Bind(Button& button, SceneObject& target, const std::string& operation,
          OperationArgument argument) {
  button.onClick.Add({target.handle(), operation, std::move(argument)});
}

std::shared_ptr<const SpriteShape> RingShape(float width) {
  auto ring = std::make_shared<SpriteShape>();
  constexpr int kPoints = 64;
  // For a width of 0.1 the radius is 0.45, and half the stroke beyond it reaches 0.5.
  float radius = 0.5f - width / 2;  // the stroke's outer edge touches the box
  Ring& points = ring->rings.emplace_back();
  // The points are 5.625 degrees apart and stop one step short of the full turn, so the first is
  // not repeated.
  for (int i = 0; i < kPoints; ++i) {
    double angle = 2 * std::numbers::pi * i / kPoints;
    points.push_back({radius * float(std::cos(angle)), radius * float(std::sin(angle))});
  }
  ring->lineWidth = width;
  return ring;
}

Loading& MakeLoading(Engine& engine) {
  Layout layout(engine);
  SceneObject& root = engine.CreateObject("Loading");
  SceneObject& overlay = UiObject(engine, "Overlay", &root, {0.5f, 0.5f}, {}, layout.Screen());
  overlay.Add<Image>().color = style::kScrim;
  Label(engine, "Text", overlay, "Loading…", style::kTextTitle, style::kOnPrimary, {0.5f, 0.5f}, {},
        layout.Dp(240, style::kButtonHeight));
  // Only the overlay is switched off; the root stays active, since it carries the Loading
  // component and the entrance veil.
  overlay.SetActive(false);
  Loading& loading = root.Add<Loading>();
  loading.loadingPanel = overlay.handle();
  // Over everything of the scene, the entrance that eases it in.
  SceneObject& fade = UiObject(engine, "Fade", &root, {0.5f, 0.5f}, {}, layout.Screen());
  Image& veil = fade.Add<Image>();
  veil.color = style::kBackground;
  // Unlike the scrim, the veil must let presses through, or the scene beneath could not be tapped
  // until the fade ends.
  veil.catchesPointer = false;
  fade.Add<FadeIn>();
  return loading;
}

}  // namespace mt::scenes
