# Build speed of the host programs and tests. Their compile time goes on
# the headers of GoogleTest, nlohmann-json and CLI11, not on their own code.
#
# A unity build compiles each target's sources as one file, so that each
# target parses those headers once: one file however many sources (in
# CMake's batches of 8, the verifier's judge and its unit tests took 3.5
# CPU-s more, of 30). The DOS programs and the runtime compiled for the
# host stay one source a file (dos/dos.cmake and sim/CMakeLists.txt switch
# it off there): their code must be what the compiler makes of each file
# alone. The preset "tidy" (tools/tidy) switches both this and the
# precompiled headers off.
if(NOT DEFINED CMAKE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
endif()
set(CMAKE_UNITY_BUILD_BATCH_SIZE 0)

# The code that runs long is optimised by the build type's flags: the
# simulated PC and its CPU, the verifier's judge and the harnesses, which
# read the emulators' traces and recordings. The rest runs for no time and
# is compiled for the debugger (-Og), in half the time: the tests (every
# target that links GoogleTest; what they test is compiled, optimised, in
# the libraries they link), the command-line front ends and their parser
# (emu_command_line: the one source that compiles CLI11, whose interface,
# emu/common/command_line.h, is all the front ends include), the page, the
# size table and the CPU's benchmark (its CPU is sim_cpu). The tests share
# one precompiled <gtest/gtest.h> (with <filesystem>, which most of them
# include). A precompiled header serves only compiles with the flags and
# macros it was made with: its maker has none of its own.
set(QUICK_CODEGEN -Og)
set(FRONT_END_TARGETS verify_cli qemu-run dosbox-run bochs-run pitpage comsize bootimg)
set(QUICK_TARGETS pitverify verify_page comsize_lib cpu_bench emu_command_line)

# The host code's warnings beyond -Wall -Wextra (the DOS builds keep those
# two): names that hide others, casts that drop const, float to integer,
# classes and formats that invite faults, conditions and branches twice.
# Not -Wconversion: most of what it finds here is an integer made double,
# which loses nothing at these sizes. The preset "werror" (make werror)
# makes them errors on the host code.
set(HOST_WARNINGS -Wshadow -Wcast-qual -Wfloat-conversion -Wnon-virtual-dtor
    -Woverloaded-virtual -Wformat=2 -Wduplicated-cond -Wduplicated-branches -Wlogical-op)

# These host programs link with gold, in a third of GNU ld's time (the
# DOS programs' links are GNU ld's own: dos/com.ld).
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold HOST_LINKS_WITH_GOLD)

# Called at the end of the top-level CMakeLists.txt: applies the above to
# every target.
function(apply_host_build_settings)
  if(TARGET GTest::gtest)
    # a target of its own, which the tests' definitions stay off
    add_library(gtest_pch OBJECT ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gtest_pch.cpp)
    target_link_libraries(gtest_pch PRIVATE GTest::gtest)
    target_precompile_headers(gtest_pch PRIVATE <gtest/gtest.h> <filesystem>)
    set_target_properties(gtest_pch PROPERTIES UNITY_BUILD OFF)
  endif()
  _targets_under(targets ${CMAKE_SOURCE_DIR})
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL UTILITY OR type STREQUAL INTERFACE_LIBRARY)
      continue()
    endif()
    get_target_property(options ${t} COMPILE_OPTIONS)
    if(options MATCHES "-m16")
      set_target_properties(${t} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
      continue()
    endif()
    target_compile_options(${t} PRIVATE ${HOST_WARNINGS})
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(libs MATCHES "GTest::gtest")
      set(pch gtest_pch)
    elseif(t IN_LIST QUICK_TARGETS OR t IN_LIST FRONT_END_TARGETS)
      set(pch)
    else()
      continue()
    endif()
    target_compile_options(${t} PRIVATE ${QUICK_CODEGEN})
    if(pch AND NOT t STREQUAL pch)
      target_precompile_headers(${t} REUSE_FROM ${pch})
    endif()
    if(HOST_LINKS_WITH_GOLD AND type STREQUAL EXECUTABLE)
      target_link_options(${t} PRIVATE -fuse-ld=gold)
    endif()
  endforeach()
endfunction()

# The targets defined in dir and the folders under it.
function(_targets_under out dir)
  get_property(list DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _targets_under(more ${sub})
    list(APPEND list ${more})
  endforeach()
  set(${out} ${list} PARENT_SCOPE)
endfunction()
