// The memory this process holds, as the soak samples it.
#pragma once

#include <cstdint>
#include <optional>

namespace mt::soak {

// Resident set size in bytes (/proc/self/statm); none where it cannot be read.
std::optional<int64_t> ResidentBytes();
// Bytes of the C heap in use, small blocks and mapped ones (mallinfo2); none under a sanitizer,
// whose allocator is not the C library's.
std::optional<int64_t> HeapInUseBytes();

}  // namespace mt::soak
