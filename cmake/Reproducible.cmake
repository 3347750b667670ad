# Two builds of one commit give the same Windows binaries, wherever the clone is: the linker
# writes no time into the PE header, and debug information names source files relative to the
# source folder.
if(WIN32)
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
  add_link_options(LINKER:--no-insert-timestamp)
endif()
