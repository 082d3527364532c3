// A level list from any bytes, as the level menu and the gameplay scene read it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/level_list.h"
#include "platform/log/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mt::Log::SetEnabled(false);
  mt::ParseLevelList(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
  return 0;
}
