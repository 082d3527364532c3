/*
 * Completes a Device from SDL and from the screen size it already holds, and passes web links to
 * the desktop's handler.
 */
#include "platform/device/sdl/desktop_device.h"

#include <SDL.h>

#include "platform/device/steps/device_steps.h"
#include "platform/log/log.h"

namespace mt {

void DescribeDesktopDevice(Device& device) {
  // A result of zero or less leaves the earlier memory figure in place.
  if (int memory = SDL_GetSystemRAM(); memory > 0) device.systemMemoryMB = memory;
  device.orientation = OrientationOfScreen(device.screenWidth, device.screenHeight);
  device.safeInsets = {};
  float diagonal = 0, horizontal = 0, vertical = 0;
  // The monitor's dpi is only logged; device.dpi stays as it was. SDL can answer only once its
  // video part is initialised.
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) == 0)
    Log::Info("Desktop display: " + std::to_string(int(horizontal)) + " dpi; the game's screen: " +
              std::to_string(device.screenWidth) + "x" + std::to_string(device.screenHeight) +
              " at " + std::to_string(int(device.dpi)) + " dpi");
}

bool DesktopLinks::OpenLink(const std::string& url, std::string* error) {
  if (!Links::IsWebLink(url)) {
    *error = "not an http or https link";
    return false;
  }
  if (SDL_OpenURL(url.c_str()) != 0) {
    *error = SDL_GetError();
    return false;
  }
  return true;
}

}  // namespace mt
