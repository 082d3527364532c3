// The desktop module: the desktop backends (app/desktop.h) built as a shared object of their
// own, which the executable opens only when a run first needs one (a window, or a headless
// run's first screenshot), so that other runs never load SDL2, SDL2_ttf, SDL2_mixer, cairo or
// libnotify. It is found from the executable's own path (as /proc/self/exe names it): beside it
// in a build folder, in PREFIX/lib/mirotale when installed as PREFIX/bin/mirotale; never
// through a library search path that the player's environment or a file could change.
//
// The module carries no engine layer of its own: its references to it bind to the executable's
// (which exports its symbols), so that the engine, the log, the trace and every singleton stay
// one. It is opened once and stays loaded until the process ends.
#pragma once

#include <filesystem>

#include "app/desktop.h"

namespace mt {

inline constexpr const char* kDesktopModuleName = "mirotale-desktop.so";

class DesktopModule {
 public:
  // The running executable's module.
  DesktopModule();
  // The module in this file (tests point it at a missing or broken one).
  explicit DesktopModule(std::filesystem::path file);
  DesktopModule(const DesktopModule&) = delete;
  DesktopModule& operator=(const DesktopModule&) = delete;

  const std::filesystem::path& file() const { return file_; }

  // Opens the module on the first call: its factory, or why it cannot be had (the file
  // missing or unloadable, with the loader's own text, or built for another interface), said
  // once as an error in the log; later calls give the same answer without trying again.
  Result<DesktopFactory*> Factory();

  // A source for RunOptions that asks this module; the module must outlive it.
  DesktopSource Source();

 private:
  std::filesystem::path file_;
  std::optional<Result<DesktopFactory*>> loaded_;
};

// The executable's own file, as the kernel names it; empty when it cannot be read.
std::filesystem::path ExecutableFile();

}  // namespace mt
