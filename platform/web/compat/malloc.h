// <malloc.h> for the WebAssembly build: emscripten's allocator has no malloc_trim. A wasm
// program's memory never shrinks, so giving free pages back has nothing to do there.
#pragma once

#include_next <malloc.h>

#include <stddef.h>

static inline int malloc_trim(size_t pad) {
  (void)pad;
  return 0;
}
