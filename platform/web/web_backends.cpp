/*
 * Joins the platform's interfaces to the browser: the EM_JS functions hold the JavaScript, and the
 * C++ methods below pass them C strings and turn their integer results into logs, errors or
 * fields. Storage is the part with state and an order of calls. Mount keeps the ready callback,
 * mounts the folder and starts reading it back; when that ends, JavaScript calls
 * mt_web_storage_ready. File operations then mark the folder dirty, and AfterFrame starts the
 * write-back.
 */
#include "platform/web/web_backends.h"

#include <emscripten.h>

#include <algorithm>
#include <utility>

#include "platform/log/log.h"

// The browser's side of each backend, in JavaScript. Texts cross as UTF-8.
// clang-format off

EM_JS(int, mt_web_open_link, (const char* url), {
  var opened = window.open(UTF8ToString(url), '_blank', 'noopener');
  return opened === null ? 0 : 1;
});

// Returns -1 without the API, 1 when permission is granted, 2 when the question has just been put,
// and 0 when it was refused or already asked on this page.
EM_JS(int, mt_web_notify, (const char* title, const char* text), {
  if (typeof Notification === 'undefined') return -1;
  var show = function() {
    try {
      new Notification(UTF8ToString(title), {body : UTF8ToString(text)});
    } catch (e) {
      // Some browsers (on phones) show notifications only from a service worker.
    }
  };
  if (Notification.permission === 'granted') {
    show();
    return 1;
  }
  if (Notification.permission === 'default' && !Module.mtAskedNotify) {
    // Set before asking, so a notification delivered while the question is still open does not ask
    // again; that one is not shown.
    Module.mtAskedNotify = true;
    // The strings are copied now because the C++ pointers may no longer be valid when the answer
    // arrives.
    var t = UTF8ToString(title), b = UTF8ToString(text);
    Notification.requestPermission().then(function(answer) {
      if (answer === 'granted') new Notification(t, {body : b});
    });
    return 2;
  }
  return 0;
});

// Fills seven ints, so the caller's array must hold that many. The ratio crosses as thousandths to
// fit an int. The safe-area insets exist only as CSS values, so a hidden element takes them as
// padding and its computed style is read.
EM_JS(void, mt_web_screen, (int* out), {
  var ratio = window.devicePixelRatio || 1;
  var w = Math.round(window.innerWidth * ratio), h = Math.round(window.innerHeight * ratio);
  var probe = document.createElement('div');
  probe.style.cssText = 'position:fixed;visibility:hidden;padding:env(safe-area-inset-top) ' +
                        'env(safe-area-inset-right) env(safe-area-inset-bottom) ' +
                        'env(safe-area-inset-left)';
  document.body.appendChild(probe);
  var style = getComputedStyle(probe);
  var inset = function(side) {
    return Math.round((parseFloat(style['padding' + side]) || 0) * ratio);
  };
  var values = [
    w, h, Math.round(ratio * 1000), inset('Left'), inset('Top'), inset('Right'), inset('Bottom')
  ];
  document.body.removeChild(probe);
  for (var i = 0; i < values.length; ++i) HEAP32[(out >> 2) + i] = values[i];
});

EM_JS(void, mt_web_mount, (const char* folder), {
  var path = UTF8ToString(folder);
  try {
    // mkdir throws when the folder already exists, which is fine here: the mount below needs only
    // that it is there.
    FS.mkdir(path);
  } catch (e) {
  }
  FS.mount(IDBFS, {}, path);
  Module.mtStorage = {folder : path, dirty : false, syncing : false, durable : 0};
  // A file under the folder closed after writing, renamed or removed marks it for write-back.
  var inFolder = function(p) {
    return typeof p === 'string' && p.indexOf(path + '/') === 0;
  };
  var mark = function(p) {
    if (inFolder(p)) Module.mtStorage.dirty = true;
  };
  var close = FS.close;
  FS.close = function(stream) {
    // The low two bits of the flags are the access mode, and 0 is read-only, so closing a file
    // that was only read marks nothing.
    if (stream && (stream.flags & 3) !== 0) mark(stream.path);
    return close.apply(this, arguments);
  };
  [ 'rename', 'unlink', 'rmdir', 'truncate', 'mkdir' ].forEach(function(name) {
    var original = FS[name];
    FS[name] = function(p) {
      mark(typeof p === 'string' ? p : (p && p.path));
      return original.apply(this, arguments);
    };
  });
  FS.syncfs(
      true, function(error) {
        if (error) console.warn('Mirotale: the saved data could not be read back: ' + error);
        // Drops marks made while reading back, since that data came from the browser's store. The
        // ready call follows even after an error, so the game still starts.
        Module.mtStorage.dirty = false;
        _mt_web_storage_ready();
      });
});

// Runs one write-back at a time. The dirty mark is cleared before the write-back starts, so a file
// changed meanwhile sets it again and a later frame saves it; a failure restores the mark for
// another try.
EM_JS(void, mt_web_after_frame, (), {
  var s = Module.mtStorage;
  if (!s || !s.dirty || s.syncing) return;
  s.dirty = false;
  s.syncing = true;
  FS.syncfs(
      false, function(error) {
        s.syncing = false;
        if (error) {
          console.warn('Mirotale: the data could not be saved: ' + error);
          s.dirty = true;
          return;
        }
        // Counts finished write-backs, not files: three files saved in one pass add 1.
        s.durable++;
      });
});

EM_JS(int, mt_web_durable_writes, (), { return Module.mtStorage ? Module.mtStorage.durable : 0; });

EM_JS(void, mt_web_unlock_sound, (), {
  var unlock = function() {
    // Looked up at each gesture, as the audio context may be created later than the first one; the
    // listeners stay until a context is found.
    var contexts = [];
    if (typeof SDL2 !== 'undefined' && SDL2.audioContext) contexts.push(SDL2.audioContext);
    if (Module.SDL2 && Module.SDL2.audioContext) contexts.push(Module.SDL2.audioContext);
    contexts.forEach(function(context) {
      if (context.state === 'suspended') context.resume();
    });
    if (contexts.length > 0) {
      [ 'touchend', 'pointerup', 'keydown' ].forEach(
          function(name) { document.removeEventListener(name, unlock, true); });
    }
  };
  [ 'touchend', 'pointerup', 'keydown' ].forEach(
      function(name) { document.addEventListener(name, unlock, true); });
});
// clang-format on

namespace {
// Holds a single callback between Mount and the end of the read-back.
std::function<void()> g_storageReady;
}

extern "C" EMSCRIPTEN_KEEPALIVE void mt_web_storage_ready() {
  // The slot is emptied before the call, so the callback runs once and may itself set a new one.
  if (auto ready = std::exchange(g_storageReady, nullptr)) ready();
}

namespace mt {

bool WebLinks::OpenLink(const std::string& url, std::string* error) {
  if (mt_web_open_link(url.c_str())) return true;
  *error = "the browser did not open a tab (a blocked pop-up)";
  return false;
}

void WebNotificationDisplay::Show(const LocalNotification& notification) {
  switch (mt_web_notify(notification.title.c_str(), notification.text.c_str())) {
    case -1:
      Log::Info("Notifications: this browser has no Notification API");
      break;
    case 0:
      Log::Info("Notifications: the page may not show notifications");
      break;
    default:
      break;
  }
}

WebScreen ReadWebScreen() {
  int values[7] = {};
  mt_web_screen(values);
  WebScreen screen;
  // The floor of 16 keeps a collapsed page from giving a zero-sized screen.
  int w = std::max(16, values[0]), h = std::max(16, values[1]);
  // The game is played in portrait: a page opened in landscape shows the portrait screen in the
  // middle, as the window backend fits it.
  screen.width = std::min(w, h);
  screen.height = std::max(w, h);
  float ratio = float(values[2]) / 1000.0f;
  // A ratio of 2.625 arrives as 2625 and gives 420 dpi; a ratio that is not positive counts as 1.
  screen.dpi = std::clamp(160.0f * (ratio > 0 ? ratio : 1.0f), 50.0f, 2000.0f);
  // In landscape the insets belong to the page's edges, not to the portrait screen in its middle,
  // so they stay 0.
  if (w <= h) {
    screen.insetLeft = values[3];
    screen.insetTop = values[4];
    screen.insetRight = values[5];
    screen.insetBottom = values[6];
  }
  return screen;
}

void WebStorage::Mount(const std::string& folder, std::function<void()> ready) {
  // Stored before mounting, because the end of the read-back looks for it here.
  g_storageReady = std::move(ready);
  mt_web_mount(folder.c_str());
}

void WebStorage::AfterFrame() {
  mt_web_after_frame();
}

int WebStorage::durableWrites() {
  return mt_web_durable_writes();
}

void UnlockSoundOnFirstTouch() {
  mt_web_unlock_sound();
}

}  // namespace mt
