// The device on the desktop, from SDL: the machine's system memory, the orientation that the
// device screen's shape implies, a safe area that is the whole screen (a window has no notch),
// and opening links with the desktop's handler (xdg-open).
//
// The screen itself is the emulated phone screen the window shows (the --screen option), not
// the desktop's monitor: the game lays itself out for a phone, and the window scales it.
#pragma once

#include "platform/device/device.h"
#include "platform/links/links.h"

namespace mt {

// Fills what the desktop knows into `device`; the screen size and dpi are kept.
void DescribeDesktopDevice(Device& device);

// Hands http and https links to the desktop through SDL, which starts xdg-open with the link
// as its own argument (no shell is involved).
class DesktopLinks : public LinkBackend {
 public:
  bool OpenLink(const std::string& url, std::string* error) override;
};

}  // namespace mt
