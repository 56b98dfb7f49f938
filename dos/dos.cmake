# Flat real-mode .COM programs for a 386, built with the machine's g++.
# Link-time optimisation lets the compiler fit the runtime to the one
# program it serves.
set(DOS_CODEGEN -m16 -march=i386 -Oz -mregparm=3 -mpreferred-stack-boundary=2
    -fomit-frame-pointer -flto)
set(DOS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(DOS_FLAGS ${DOS_CODEGEN} -DREAL_MODE -fno-pic -fno-pie -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables -fno-stack-protector ${RUNTIME_FLAGS})

# add_dos_com(NAME FILE.COM SOURCES...): targets NAME_elf and NAME_com, the
# sources linked over the DOS entry (and INT 21h layer, unless they bring an
# int21.cpp of their own) into ${CMAKE_CURRENT_BINARY_DIR}/FILE.COM.
function(add_dos_com name file)
  set(com ${CMAKE_CURRENT_BINARY_DIR}/${file})
  set(bottom ${DOS_DIR}/int21.cpp)
  foreach(src ${ARGN})
    if(src MATCHES "/int21\\.cpp$")
      set(bottom) # the caller brings its own
    endif()
  endforeach()
  add_executable(${name}_elf ${DOS_DIR}/crt0.S ${bottom} ${ARGN})
  target_compile_options(${name}_elf PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:${DOS_FLAGS}> $<$<COMPILE_LANGUAGE:ASM>:-m16>)
  target_link_options(${name}_elf PRIVATE ${DOS_CODEGEN} -nostdlib -static -no-pie
      -Wl,-T,${DOS_DIR}/pitdemo.ld -Wl,--gc-sections
      -Wl,--build-id=none -Wl,--no-warn-rwx-segments -Wl,-z,noexecstack)
  set_target_properties(${name}_elf PROPERTIES LINK_DEPENDS ${DOS_DIR}/pitdemo.ld)
  add_custom_command(OUTPUT ${com}
      COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${name}_elf> ${com}
      COMMAND ${CMAKE_COMMAND} -DCOM=${com} -P ${DOS_DIR}/size.cmake
      DEPENDS ${name}_elf)
  add_custom_target(${name}_com ALL DEPENDS ${com})
endfunction()
