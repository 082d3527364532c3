# The WebAssembly build (scripts/web): Debian's emscripten, with the libraries scripts/web-deps
# built from Debian's sources in MIROTALE_WEB_DEPS. Emscripten's ports are never used: they
# download.
if(NOT MIROTALE_WEB_DEPS)
  set(MIROTALE_WEB_DEPS "$ENV{MIROTALE_WEB_DEPS}")
endif()
if(NOT EXISTS "${MIROTALE_WEB_DEPS}/.complete")
  message(FATAL_ERROR "MIROTALE_WEB_DEPS ('${MIROTALE_WEB_DEPS}') is not a prefix made by "
                      "scripts/web-deps")
endif()
set(MIROTALE_WEB_DEPS "${MIROTALE_WEB_DEPS}" CACHE PATH "The wasm libraries' prefix")

# Programs the build runs (the sound synthesiser) run under Node; Node 20's fetch would make
# emscripten's loader fetch the wasm file by its path, which fails.
set(CMAKE_CROSSCOMPILING_EMULATOR "/usr/bin/node;--no-experimental-fetch" CACHE FILEPATH
    "Runs the build's wasm programs")
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

list(APPEND CMAKE_FIND_ROOT_PATH "${MIROTALE_WEB_DEPS}")
list(APPEND CMAKE_PREFIX_PATH "${MIROTALE_WEB_DEPS}")
set(ENV{PKG_CONFIG_LIBDIR} "${MIROTALE_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# Static libraries: pkg-config names what they link in turn (cairo's pixman, SDL2_ttf's freetype).
set(PKG_CONFIG_ARGN --static CACHE STRING "Extra pkg-config arguments")

# Exceptions are caught (the JSON reader and the settings use them); what libc++ 13 lacks comes
# from platform/web/compat.
get_filename_component(_mirotale_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CXX_FLAGS_INIT
    "-fexceptions -isystem ${_mirotale_root}/platform/web/compat -Wno-deprecated-experimental-coroutine")
set(CMAKE_C_FLAGS_INIT "-isystem ${_mirotale_root}/platform/web/compat")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sALLOW_MEMORY_GROWTH=1")
