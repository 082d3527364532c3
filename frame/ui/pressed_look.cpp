/*
 * Compares, each frame, whether the press is on this object with whether it is drawn dark, and
 * touches the image only when the two differ. The saved colours mean something only while shown_
 * is true.
 */
#include "frame/ui/pressed_look.h"

#include "platform/engine/engine.h"
#include "platform/ui/click_events.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"

namespace mt {
namespace {

bool SameColor(const Color& a, const Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

void PressedLook::OnFrame() {
  const Pointer& pointer = engine().pointer();
  if (!shown_ && !pointer.held()) return;  // the common case, kept cheap for a long palette
  Image* image = object().Get<Image>();
  const UiRect* rect = object().Get<UiRect>();
  if (!image || !rect) return;
  const ClickRouter& router = ClickRouter::Of(engine());
  bool down = pointer.held() && !router.dragged() && router.pressedObject() == &object() &&
              rect->ScreenBounds().Contains(pointer.position());
  if (down && !shown_) {
    rest_ = image->color;
    // Alpha is left alone; at a shade of 0.82 a channel of 0.5 becomes 0.41.
    pressed_ = {rest_.r * shade, rest_.g * shade, rest_.b * shade, rest_.a};
    image->color = pressed_;
    shown_ = true;
  } else if (!down && shown_) {
    Release();
  }
}

void PressedLook::OnDisabled() {
  if (shown_) Release();
}

void PressedLook::Release() {
  shown_ = false;
  Image* image = object().Get<Image>();
  // Exact equality is enough because pressed_ was copied to the image unchanged; another colour
  // there was set meanwhile and stays.
  if (image && SameColor(image->color, pressed_)) image->color = rest_;
}

}  // namespace mt
