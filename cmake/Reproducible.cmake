# Two builds of one commit give the same Windows binaries, wherever the clone is and whether
# ccache compiled them or not: the linker writes no time into the PE header, and debug
# information names source files relative to the source folder. ccache (its base directory set,
# as the presets do) hands the compiler paths relative to the build folder, from which Ninja
# compiles: those are mapped as well.
if(WIN32)
  file(RELATIVE_PATH to_source ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  string(REGEX REPLACE "/+$" "" to_source "${to_source}")
  # "./", not "": ccache keys on the replacement alone, so a new one keeps objects made with
  # other prefixes out of the build.
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=./ -ffile-prefix-map=${to_source}/=./)
  add_link_options(LINKER:--no-insert-timestamp)
endif()
