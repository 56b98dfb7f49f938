# The stand-in's addresses a harness stops at, from its ELF's symbols.
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
if(NOT symbols MATCHES "([0-9a-f]+) [tT] screen_end\n")
  message(FATAL_ERROR "no screen_end in ${ELF}")
endif()
file(WRITE ${OUT} "/* Generated from standin.S's symbols; do not edit. */\n"
    "#include <cstdint>\n"
    "namespace emu {\nextern const uint32_t standin_screen_end = 0x${CMAKE_MATCH_1};\n}\n")
