// The desktop backends over SDL2, SDL2_ttf, SDL2_mixer, cairo and libnotify (platform's
// mirotale_sdl), behind the driver's factory (app/desktop.h). The desktop module is this file
// and its entry point (module_entry.cpp); tests, benchmarks and the soak link it in instead.
#pragma once

#include "app/desktop.h"

namespace mt {

// The one factory of this program's (or this module's) copy of the backends.
DesktopFactory& SdlDesktop();

// A source that always has the linked-in factory, for programs that link the backends.
DesktopSource LinkedDesktop();

}  // namespace mt
