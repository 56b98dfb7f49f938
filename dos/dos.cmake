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

# dos_objects(LIB SOURCE DEBUG): an object library of one DOS source,
# compiled with the DOS flags (and -g when DEBUG is -g); built only for the
# programs that link it.
function(dos_objects lib src debug)
  add_library(${lib} OBJECT EXCLUDE_FROM_ALL ${src})
  target_compile_options(${lib} PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:${DOS_FLAGS}> $<$<COMPILE_LANGUAGE:ASM>:-m16> ${debug})
  set_target_properties(${lib} PROPERTIES UNITY_BUILD OFF)
endfunction()

# The sources that most DOS programs link unchanged: the entry, the INT 21h
# layer, the runtime and the program. Each is compiled once, with and
# without line information, and each program that names one links those
# objects, the very ones PITDEMO.COM links. (With -flto a compile only
# parses; each link makes the code.)
set(DOS_SHARED_SOURCES ${DOS_DIR}/crt0.S ${DOS_DIR}/intdos.S ${DOS_DIR}/int21.cpp
    ${PROGRAM_SOURCES} ${RUNTIME_SOURCES})
foreach(src ${DOS_SHARED_SOURCES})
  get_filename_component(stem ${src} NAME_WE)
  dos_objects(dos_${stem}_debug ${src} -g)
  dos_objects(dos_${stem}_nodebug ${src} "")
endforeach()

# add_dos_com(NAME FILE.COM [EXCLUDE_FROM_ALL] [NODEBUG] [BOTTOM int21.cpp] SOURCES...
#             [DEFINES D...] [OPTIONS O...] [INCLUDES DIR...]):
# targets NAME_elf and NAME_com, the sources linked over the DOS entry and
# the INT 21h layer (dos/int21.cpp, or the BOTTOM given) into
# ${CMAKE_CURRENT_BINARY_DIR}/FILE.COM; built by default unless EXCLUDE_FROM_ALL.
# The ELF has line information (the size table reads it) unless NODEBUG;
# the .COM's bytes are the same either way. The objects link in the order
# named. A shared source (above) comes as its shared objects; each other
# source is compiled for this program alone, with the DEFINES, OPTIONS and
# INCLUDES given (the NAME_elf target compiles nothing itself).
function(add_dos_com name file)
  cmake_parse_arguments(PARSE_ARGV 2 arg "EXCLUDE_FROM_ALL;NODEBUG" "BOTTOM"
      "DEFINES;OPTIONS;INCLUDES")
  set(debug -g)
  set(kind debug)
  if(arg_NODEBUG)
    set(debug)
    set(kind nodebug)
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
  set(objects)
  set(own 0)
  foreach(src ${DOS_DIR}/crt0.S ${DOS_DIR}/intdos.S ${arg_BOTTOM} ${arg_UNPARSED_ARGUMENTS})
    get_filename_component(path ${src} ABSOLUTE)
    if(path IN_LIST DOS_SHARED_SOURCES)
      get_filename_component(stem ${path} NAME_WE)
      set(lib dos_${stem}_${kind})
    else()
      math(EXPR own "${own} + 1")
      set(lib ${name}_source${own})
      dos_objects(${lib} ${path} "${debug}")
      target_compile_definitions(${lib} PRIVATE ${arg_DEFINES})
      target_compile_options(${lib} PRIVATE ${arg_OPTIONS})
      target_include_directories(${lib} PRIVATE ${arg_INCLUDES})
    endif()
    list(APPEND objects $<TARGET_OBJECTS:${lib}>)
  endforeach()
  add_executable(${name}_elf ${exclude} ${objects})
  # the DOS flags here too, by which the host's settings and sanitizers
  # know a DOS program and leave it alone
  target_compile_options(${name}_elf PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:${DOS_FLAGS}> $<$<COMPILE_LANGUAGE:ASM>:-m16> ${debug})
  target_link_options(${name}_elf PRIVATE ${DOS_CODEGEN} ${debug} -nostdlib -static -no-pie
      -Wl,-T,${DOS_DIR}/com.ld -Wl,--orphan-handling=error -Wl,--gc-sections
      -Wl,--build-id=none -Wl,--no-warn-rwx-segments -Wl,-z,noexecstack)
  set_target_properties(${name}_elf PROPERTIES LINK_DEPENDS "${DOS_DIR}/com.ld;${DOS_DIR}/as16/as"
      LINKER_LANGUAGE CXX)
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
