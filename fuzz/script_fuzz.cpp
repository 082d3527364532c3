// A script file from any bytes: the whole file checked as the headless driver checks it before
// the run.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/log/log.h"
#include "platform/script/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mt::Log::SetEnabled(false);
  mt::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
