// The game's main loop, headless or on the desktop, as the executable's options ask.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/desktop.h"
#include "platform/script/script.h"

namespace mt {

class Engine;

struct RunOptions {
  bool headless = false;
  std::string scriptFile;  // steps to perform (headless)
  std::string traceFile;   // JSON-lines trace; "-" for standard output
  std::string logFile;     // the platform log, appended
  std::string dataDir;     // the persistent data folder; empty: the user's data folder
  std::optional<uint32_t> seed;
  int screenWidth = 1080, screenHeight = 1920;
  float dpi = 420;
  std::string safeArea;  // `--safe-area`: insets in pixels or a simulated phone; empty: none
  int memoryMB = 4096;
  double seconds = 0;          // stop after this many real seconds; 0: no limit
  std::string frameTimesFile;  // every frame's interval in the window (app/frame_times.h)
  // Called after every frame, on the main thread; it may quit the engine. The soak program
  // samples the process's memory here and ends its run at a frame count.
  std::function<void(Engine&)> afterFrame;
  // Where the window, sound and screenshots come from, asked only by a run in a window or at a
  // headless run's first screenshot: the executable's module (app/desktop_module.h), or the
  // backends linked in (app/desktop/sdl_desktop.h). None: such a run fails.
  DesktopSource desktop;
};

// Exit codes of a run.
inline constexpr int kExitOk = 0;
inline constexpr int kExitScriptFailed = 1;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitNoDesktop =
    3;  // a window was asked for, and its backends cannot be loaded

int RunGame(const RunOptions& options);

// The script language of a run: the core steps (platform/script), then each folder's own,
// asked here in turn. A folder with steps of its own adds its Add...Steps call to this list;
// the script is parsed after every owner has added its kinds.
ScriptLanguage MakeScriptLanguage();

// "1080x1920@420" into its parts; false when malformed or out of range.
bool ParseScreen(const std::string& text, int* width, int* height, float* dpi);

}  // namespace mt
