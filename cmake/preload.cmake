# add_preload_library(NAME SOURCE FOR MACRO): a library that FOR's code
# preloads (LD_PRELOAD) into an emulator, its path the string macro MACRO
# in FOR's sources. Plain, never under the sanitizers (a module): the
# emulators are not built with them.
function(add_preload_library name source for macro)
  add_library(${name} MODULE ${source})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/emu/common)
  target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
  add_dependencies(${for} ${name})
  target_compile_definitions(${for} PRIVATE ${macro}="$<TARGET_FILE:${name}>")
endfunction()
