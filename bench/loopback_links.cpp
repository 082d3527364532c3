// Linked into every benchmark: the links the game fetches go to a refused loopback port
// (config/deployment.h), so that no measured run reaches a host outside the machine.
#include <cstdlib>

#include "config/deployment.h"

namespace {
const bool kLoopbackLinks = [] {
  ::setenv(mt::config::kLoopbackLinksSetting, "1", 0);
  return true;
}();
}  // namespace
