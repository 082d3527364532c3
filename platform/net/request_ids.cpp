/*
 * Numbers requests from 1 and starts over whenever the asking engine's serial differs from the
 * last one's.
 */
#include "platform/net/request_ids.h"

#include <cstdint>

#include "platform/engine/engine.h"

namespace mt {
namespace {
int g_nextId = 1;
uint64_t g_idsEngine = 0;
}  // namespace

int NextRequestId(const Engine& engine) {
  if (g_idsEngine != engine.serial()) {
    g_idsEngine = engine.serial();
    g_nextId = 1;
  }
  return g_nextId++;
}

}  // namespace mt
