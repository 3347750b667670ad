# Cross build for 32-bit Windows with Debian's MinGW-w64 (posix thread model). This is the
# build we ship; its tests and the program run here under the 32-bit Wine.
set(POGODA_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
# Every processor that runs a supported Windows has SSE2: the PNG reader's SIMD filters run
# in the shipped program, and floating point is done as in the 64-bit builds.
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
