# The stand-in's addresses a harness stops at, from its ELF's symbols.
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
set(defs "")
foreach(name screen_end resident_end)
  if(NOT symbols MATCHES "([0-9a-f]+) [tT] ${name}\n")
    message(FATAL_ERROR "no ${name} in ${ELF}")
  endif()
  string(APPEND defs "extern const uint32_t standin_${name} = 0x${CMAKE_MATCH_1};\n")
endforeach()
file(WRITE ${OUT} "/* Generated from standin.S's symbols; do not edit. */\n"
    "#include <cstdint>\n"
    "namespace emu {\n${defs}}\n")
