# add_flat_com(NAME FILE.COM SOURCE.S [DEFINE...]): a .COM from one
# assembly file, with no runtime under it: programs that probe the DOS
# stand-in itself. Target NAME_com builds ${CMAKE_CURRENT_BINARY_DIR}/FILE.COM.
function(add_flat_com name file source)
  set(com ${CMAKE_CURRENT_BINARY_DIR}/${file})
  set(defines)
  foreach(d ${ARGN})
    list(APPEND defines -D${d})
  endforeach()
  add_custom_command(OUTPUT ${com}
      COMMAND ${CMAKE_CXX_COMPILER} -m32 -c -x assembler-with-cpp ${defines}
          ${CMAKE_CURRENT_SOURCE_DIR}/${source} -o ${name}.o
      COMMAND ${CMAKE_LINKER} -m elf_i386 -Ttext 0x100 -e _start -o ${name}.elf ${name}.o
      COMMAND ${CMAKE_OBJCOPY} -O binary ${name}.elf ${com}
      DEPENDS ${source}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_custom_target(${name}_com ALL DEPENDS ${com})
endfunction()
