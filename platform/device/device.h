// The device as the game sees it: screen, memory, network reachability and the data folder.
// Headless runs fill it from the command line; the desktop backend from the system.
#pragma once

#include <filesystem>
#include <string>

namespace mt {

enum class Reachability { NotReachable, ViaCarrier, ViaLocalArea };

// How the screen is held; the screen size is in pixels of the current orientation.
enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

// The screen's edges that system bars, notches or rounded corners cover, in pixels.
struct ScreenInsets {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct Device {
  int screenWidth = 1080;   // pixels
  int screenHeight = 1920;  // pixels
  float dpi = 420;          // dots per inch
  int systemMemoryMB = 4096;
  Reachability reachability = Reachability::ViaLocalArea;
  bool keepScreenOn = false;
  ScreenOrientation orientation = ScreenOrientation::Portrait;
  ScreenInsets safeInsets;  // from each edge to the safe area; none on the desktop, headless
  std::filesystem::path dataFolder;  // persistent files of the app; empty: nothing is stored
};

// The safe area: the part of the screen nothing covers, as left, top, width and height in
// pixels; never negative, even with insets larger than the screen.
struct SafeArea {
  int left = 0, top = 0, width = 0, height = 0;
};
inline SafeArea SafeAreaOf(const Device& device) {
  auto clamp = [](int value, int most) { return value < 0 ? 0 : (value > most ? most : value); };
  int left = clamp(device.safeInsets.left, device.screenWidth);
  int top = clamp(device.safeInsets.top, device.screenHeight);
  int right = clamp(device.screenWidth - device.safeInsets.right, device.screenWidth);
  int bottom = clamp(device.screenHeight - device.safeInsets.bottom, device.screenHeight);
  return {left, top, right > left ? right - left : 0, bottom > top ? bottom - top : 0};
}

}  // namespace mt
