// window_start_probe: starts a program and measures how long its window takes to show on an X
// display: the time from just before the program is started to its window (a top-level window
// whose name contains NAME) being mapped, and to the first frame drawn in it.
//
//   window_start_probe NAME [--keep SECONDS] -- PROGRAM [ARGUMENTS...]
//
// Prints "mapped SECONDS drawn SECONDS" and ends the program (SIGTERM, then SIGKILL) once its
// frame is drawn, or after --keep seconds more. The display is the one DISPLAY names: a private
// Xvfb started with -br (a black root), where a window shows black until its program draws in
// it, so the first frame is told by any pixel along the window's middle row or column that is
// not black. The display is polled about every 0.2 ms.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Whether the window's name contains `name`, compared as bytes: an ASCII name reads the same
// in every encoding a window's name may have (STRING, UTF8_STRING, COMPOUND_TEXT).
bool Named(Display* display, Window window, const char* name) {
  XTextProperty property{};
  if (!XGetWMName(display, window, &property) || !property.value) return false;
  // Xlib ends the value with a zero byte past its length.
  bool named = property.format == 8 &&
               std::strstr(reinterpret_cast<const char*>(property.value), name) != nullptr;
  XFree(property.value);
  return named;
}

// The first viewable top-level window whose name contains `name` (searching one level of
// children too, for a window manager's frames); 0 when none.
Window FindWindow(Display* display, Window parent, const char* name, int depth) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable)
      continue;
    if (Named(display, children[i], name)) found = children[i];
    if (!found && depth > 0) found = FindWindow(display, children[i], name, depth - 1);
  }
  if (children) XFree(children);
  return found;
}

// Whether the window is still shown.
bool Viewable(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Whether anything but black shows along the window's middle row and middle column (two small
// reads of the window, so that polling stays cheap).
bool Drawn(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.width < 1 ||
      attributes.height < 1)
    return false;
  int width = attributes.width, height = attributes.height;
  struct Strip {
    int x, y, width, height;
  };
  for (Strip strip : {Strip{0, height / 2, width, 1}, Strip{width / 2, 0, 1, height}}) {
    XImage* image = XGetImage(display, window, strip.x, strip.y, unsigned(strip.width),
                              unsigned(strip.height), AllPlanes, ZPixmap);
    if (!image) return false;
    bool drawn = false;
    for (int k = 1; k < 16 && !drawn; ++k)
      drawn = (XGetPixel(image, strip.width * k / 16, strip.height * k / 16) & 0xffffff) != 0;
    XDestroyImage(image);
    if (drawn) return true;
  }
  return false;
}

// A window gone while it was looked at is no error of the probe's.
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

void Stop(pid_t child) {
  kill(child, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(child, nullptr, WNOHANG) == child) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s NAME [--keep SECONDS] -- PROGRAM [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  const char* name = argv[1];
  double keep = 0;
  int command = 2;
  if (std::strcmp(argv[command], "--keep") == 0 && command + 1 < argc) {
    keep = std::atof(argv[command + 1]);
    command += 2;
  }
  if (command >= argc || std::strcmp(argv[command], "--") != 0 || command + 1 >= argc) {
    std::fprintf(stderr, "%s: the program follows '--'\n", argv[0]);
    return 2;
  }
  ++command;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "%s: no display\n", argv[0]);
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  Window root = DefaultRootWindow(display);
  if (FindWindow(display, root, name, 1)) {
    std::fprintf(stderr, "%s: a window named '%s' is already shown\n", argv[0], name);
    return 2;
  }

  auto start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    execvp(argv[command], argv + command);
    std::perror(argv[command]);
    _exit(127);
  }
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  auto seconds = [&start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  double mapped = -1, drawn = -1;
  Window window = 0;
  while (seconds() < 30) {
    if (waitpid(child, nullptr, WNOHANG) == child) {
      std::fprintf(stderr, "%s: %s ended before its window was drawn\n", argv[0], argv[command]);
      return 1;
    }
    // A window may be shown and then replaced (SDL recreates a window for an OpenGL renderer):
    // the one that counts is the one that gets drawn.
    if (window && !Viewable(display, window)) window = 0;
    if (!window) {
      window = FindWindow(display, root, name, 1);
      if (window) mapped = seconds();
    }
    if (window && Drawn(display, window)) {
      drawn = seconds();
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (drawn >= 0 && keep > 0) std::this_thread::sleep_for(std::chrono::duration<double>(keep));
  Stop(child);
  XCloseDisplay(display);
  if (drawn < 0) {
    std::fprintf(stderr, "%s: no window '%s' drawn within 30 s\n", argv[0], name);
    return 1;
  }
  std::printf("mapped %.4f drawn %.4f\n", mapped, drawn);
  return 0;
}
