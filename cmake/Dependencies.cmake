# Third-party libraries. Native builds take Debian's packages; the Windows builds find
# zlib from Debian's MinGW package and GoogleTest and libjpeg in the prefix the bootstrap
# builds (see the toolchain files, which add it to the search path).
#
# With POGODA_INSTRUMENTED_DEPS (the native-asan and fuzz presets) zlib and libjpeg come instead
# from the sanitizer builds of them that scripts/bootstrap makes for this compiler, so the
# sanitizers also see what the libraries do with our memory.
option(POGODA_INSTRUMENTED_DEPS "Link zlib and libjpeg built with ASan and UBSan" OFF)
if(POGODA_INSTRUMENTED_DEPS)
  if(CMAKE_C_COMPILER_ID STREQUAL "GNU")
    set(instrumented_name gcc)
  elseif(CMAKE_C_COMPILER_ID STREQUAL "Clang")
    set(instrumented_name clang)
  else()
    message(FATAL_ERROR "No instrumented libraries for ${CMAKE_C_COMPILER_ID}")
  endif()
  if(NOT POGODA_DEPS_ROOT)
    if(DEFINED ENV{POGODA_DEPS_ROOT})
      set(POGODA_DEPS_ROOT "$ENV{POGODA_DEPS_ROOT}")
    else()
      set(POGODA_DEPS_ROOT /var/cache/pogoda-deps)
    endif()
  endif()
  set(instrumented ${POGODA_DEPS_ROOT}/sanitize-${instrumented_name})
  if(NOT EXISTS ${instrumented}/.pogoda-sanitized-r1)
    message(FATAL_ERROR "The instrumented zlib and libjpeg are missing from ${instrumented}: "
                        "run scripts/bootstrap")
  endif()
  # The _RELEASE names too: a build folder configured before keeps Debian's in its cache, and
  # the find modules prefer those for the imported targets.
  set(ZLIB_INCLUDE_DIR ${instrumented}/include)
  set(ZLIB_LIBRARY ${instrumented}/lib/libz.a)
  set(ZLIB_LIBRARY_RELEASE ${ZLIB_LIBRARY})
  set(JPEG_INCLUDE_DIR ${instrumented}/include)
  set(JPEG_LIBRARY ${instrumented}/lib/libjpeg.a)
  set(JPEG_LIBRARY_RELEASE ${JPEG_LIBRARY})
  message(STATUS "zlib and libjpeg: instrumented, from ${instrumented}")
endif()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
if(POGODA_TESTS)
  find_package(GTest REQUIRED)
endif()
