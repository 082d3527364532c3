// The backends of the WebAssembly build, behind the interfaces the desktop's have: links open in a
// new browser tab, delivered notifications go to the browser's Notification API (where the page
// may show them), and the data folder lives in the browser's IndexedDB (IDBFS), written back
// after every durable write. The page's size, pixel ratio and safe-area insets come from the
// browser. Everything runs on the page's main thread, between the browser's frames.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/links/links.h"
#include "platform/notifications/notifications.h"

namespace mt {

struct ScreenInsets;

class WebLinks : public LinkBackend {
 public:
  bool OpenLink(const std::string& url, std::string* error) override;
};

// Shows a delivered notification through the browser while the page has the permission; asks
// for it once, the first time one is delivered (a browser shows the question only after a tap).
class WebNotificationDisplay : public NotificationDisplay {
 public:
  void Show(const LocalNotification& notification) override;
};

// The page as the game's device screen: the viewport in device pixels (portrait: the longer
// side is the height), the density (160 per CSS pixel ratio: a dp is a CSS pixel), and the
// browser's safe-area insets in device pixels.
struct WebScreen {
  int width = 1080, height = 1920;
  float dpi = 420;
  int insetLeft = 0, insetTop = 0, insetRight = 0, insetBottom = 0;
};
WebScreen ReadWebScreen();

// The persistent data folder, on IndexedDB. Mount() mounts it and reads it back from the
// browser, then calls `ready` (from the browser's event loop). AfterFrame() starts writing it
// back when a file in it was written, renamed or removed since the last write-back; a write is
// durable once its write-back has finished (durableWrites() counts those).
class WebStorage {
 public:
  static void Mount(const std::string& folder, std::function<void()> ready);
  static void AfterFrame();
  static int durableWrites();
};

// Sound in a browser starts only after the player's first touch, click or key: resumes the
// page's audio contexts then.
void UnlockSoundOnFirstTouch();

}  // namespace mt
