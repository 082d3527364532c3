// The desktop module's entry point: the executable finds it by name (app/desktop_module.h)
// and gets the module's factory of the desktop backends.
#include <type_traits>

#include "app/desktop/sdl_desktop.h"

extern "C" __attribute__((visibility("default"))) mt::DesktopFactory* mirotale_desktop_factory(
    int version) {
  if (version != mt::kDesktopInterfaceVersion) return nullptr;
  return &mt::SdlDesktop();
}

static_assert(std::is_same_v<decltype(&mirotale_desktop_factory), mt::DesktopEntryPoint>,
              "the entry point has the type the executable calls it through");
