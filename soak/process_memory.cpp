#include "soak/process_memory.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
#define MIROTALE_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIROTALE_SOAK_ASAN 1
#endif
#endif
#ifdef MIROTALE_SOAK_ASAN
// The sanitizer runtime's own count (sanitizer/allocator_interface.h, which not every compiler
// ships).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace mt::soak {

std::optional<int64_t> ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return std::nullopt;
  return resident * int64_t(sysconf(_SC_PAGESIZE));
}

int64_t HeapInUseBytes() {
#ifdef MIROTALE_SOAK_ASAN
  // AddressSanitizer's allocator replaces the C library's: its count of live blocks.
  return int64_t(__sanitizer_get_current_allocated_bytes());
#else
  struct mallinfo2 info = mallinfo2();
  return int64_t(info.uordblks + info.hblkhd);
#endif
}

}  // namespace mt::soak
