# PITDEMO_SANITIZE (preset "sanitize"): the host code, the verifier and
# every test among it, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report ends the process with a failure.
# The DOS programs (compiled with -m16, linked bare), the library preloaded
# into QEMU (a module) and what stands in for QEMU (PITDEMO_NO_SANITIZE) stay
# as they are.
option(PITDEMO_SANITIZE "Build the host code with ASan and UBSan" OFF)
set(SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer -g)

# Called at the end of the top-level CMakeLists.txt, after every target.
function(apply_sanitizers)
  if(NOT PITDEMO_SANITIZE)
    return()
  endif()
  _targets_under(targets ${CMAKE_SOURCE_DIR})
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(options ${t} COMPILE_OPTIONS)
    get_target_property(plain ${t} PITDEMO_NO_SANITIZE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$"
        OR options MATCHES "-m16" OR plain)
      continue()
    endif()
    target_compile_options(${t} PRIVATE ${SANITIZE_FLAGS})
    if(NOT type STREQUAL OBJECT_LIBRARY AND NOT type STREQUAL STATIC_LIBRARY)
      target_link_options(${t} PRIVATE ${SANITIZE_FLAGS})
    endif()
  endforeach()
endfunction()
