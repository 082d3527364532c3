// The memory this process holds, as the soak samples it.
#pragma once

#include <cstdint>
#include <optional>

namespace mt::soak {

// Resident set size in bytes (/proc/self/statm); none where it cannot be read.
std::optional<int64_t> ResidentBytes();
// Bytes of the heap in use: the C library's small and mapped blocks (mallinfo2), or under
// AddressSanitizer its allocator's live blocks. Resident memory under AddressSanitizer also
// holds its shadow and the quarantine of freed blocks, which fills for minutes: there only the
// heap in use tells growth.
int64_t HeapInUseBytes();

}  // namespace mt::soak
