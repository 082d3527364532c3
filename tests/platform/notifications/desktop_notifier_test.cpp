// The desktop notifier opens only where a notification service answers; without a session bus it
// says why at once instead of waiting, and the run goes on with notifications only traced.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/notifications/desktop/desktop_notifier.h"
#include "tests/support/temp_folder.h"

namespace mt {
namespace {

TEST(DesktopNotifier, WithoutASessionBusThereIsNoDisplayAndAReason) {
  testing::TempFolder runtime("runtime");
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  std::string why;
  EXPECT_EQ(OpenDesktopNotifier("Mirotale", &why), nullptr);
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace mt
