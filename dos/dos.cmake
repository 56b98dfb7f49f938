# Flat real-mode .COM programs for a 386, built with the machine's g++.
# Link-time optimisation lets the compiler fit the runtime to the one
# program it serves. The passes switched off below only add code to
# PITDEMO.COM at -Oz (each kept by a greedy search over -fno- flags on the
# size: 35 bytes together); check them again with the size table when the
# code changes. Assembled by dos/as16/as: 16-bit calls and returns (see
# there).
set(DOS_CODEGEN -B${CMAKE_CURRENT_LIST_DIR}/as16/ -m16 -march=i386 -Oz -mregparm=3
    -mpreferred-stack-boundary=2 -fomit-frame-pointer -flto -fno-shrink-wrap
    -fno-tree-loop-im -fno-tree-forwprop -fno-tree-phiprop -fno-tree-coalesce-vars
    -fno-tree-pta -fno-cse-follow-jumps -fno-if-conversion -fno-ipa-modref
    -fno-code-hoisting -fno-expensive-optimizations -fno-caller-saves -fno-tree-copy-prop
    -fno-guess-branch-probability)
set(DOS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(DOS_FLAGS ${DOS_CODEGEN} -DREAL_MODE -fno-pic -fno-pie -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables -fno-stack-protector ${RUNTIME_FLAGS})

# add_dos_com(NAME FILE.COM [EXCLUDE_FROM_ALL] [NODEBUG] [BOTTOM int21.cpp] SOURCES...):
# targets NAME_elf and NAME_com, the sources linked over the DOS entry and
# the INT 21h layer (dos/int21.cpp, or the BOTTOM given) into
# ${CMAKE_CURRENT_BINARY_DIR}/FILE.COM; built by default unless EXCLUDE_FROM_ALL.
# The ELF has line information (the size table reads it) unless NODEBUG;
# the .COM's bytes are the same either way.
function(add_dos_com name file)
  cmake_parse_arguments(PARSE_ARGV 2 arg "EXCLUDE_FROM_ALL;NODEBUG" "BOTTOM" "")
  set(debug -g)
  if(arg_NODEBUG)
    set(debug)
  endif()
  if(NOT arg_BOTTOM)
    set(arg_BOTTOM ${DOS_DIR}/int21.cpp)
  endif()
  set(exclude)
  set(all ALL)
  if(arg_EXCLUDE_FROM_ALL)
    set(exclude EXCLUDE_FROM_ALL)
    set(all)
  endif()
  set(com ${CMAKE_CURRENT_BINARY_DIR}/${file})
  add_executable(${name}_elf ${exclude} ${DOS_DIR}/crt0.S ${DOS_DIR}/intdos.S ${arg_BOTTOM} ${arg_UNPARSED_ARGUMENTS})
  target_compile_options(${name}_elf PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:${DOS_FLAGS}> $<$<COMPILE_LANGUAGE:ASM>:-m16> ${debug})
  target_link_options(${name}_elf PRIVATE ${DOS_CODEGEN} ${debug} -nostdlib -static -no-pie
      -Wl,-T,${DOS_DIR}/com.ld -Wl,--orphan-handling=error -Wl,--gc-sections
      -Wl,--build-id=none -Wl,--no-warn-rwx-segments -Wl,-z,noexecstack)
  set_target_properties(${name}_elf PROPERTIES LINK_DEPENDS "${DOS_DIR}/com.ld;${DOS_DIR}/as16/as"
      UNITY_BUILD OFF)
  # no argument may go on the stack (see dos/as16/as): the link's RTL says
  set(rtl ${CMAKE_CURRENT_BINARY_DIR}/${name}_rtl)
  target_link_options(${name}_elf PRIVATE -fdump-rtl-expand -dumpdir ${rtl}/)
  add_custom_command(TARGET ${name}_elf PRE_LINK
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${rtl} COMMAND ${CMAKE_COMMAND} -E make_directory ${rtl})
  add_custom_command(TARGET ${name}_elf POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DDUMPS=${rtl} -P ${DOS_DIR}/stack_args.cmake)
  add_custom_command(OUTPUT ${com}
      COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${name}_elf> ${com}
      COMMAND ${CMAKE_COMMAND} -DCOM=${com} -P ${DOS_DIR}/size.cmake
      DEPENDS ${name}_elf)
  add_custom_target(${name}_com ${all} DEPENDS ${com})
endfunction()
