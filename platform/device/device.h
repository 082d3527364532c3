// The device as the game sees it: screen, memory, network reachability and the data folder.
// Headless runs fill it from the command line; the desktop backend from the system.
#pragma once

#include <filesystem>
#include <string>

namespace mt {

enum class Reachability { NotReachable, ViaCarrier, ViaLocalArea };

// How the screen is held; the screen size is in pixels of the current orientation.
enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

struct Device {
  int screenWidth = 1080;   // pixels
  int screenHeight = 1920;  // pixels
  float dpi = 420;          // dots per inch
  int systemMemoryMB = 4096;
  Reachability reachability = Reachability::ViaLocalArea;
  bool keepScreenOn = false;
  ScreenOrientation orientation = ScreenOrientation::Portrait;
  std::filesystem::path dataFolder;  // persistent files of the app; empty: nothing is stored
};

}  // namespace mt
