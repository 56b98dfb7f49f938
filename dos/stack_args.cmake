# Fails the build if the compiled code takes any argument from the stack.
# With 16-bit calls and returns (dos/as16/as) a stack argument is 2 bytes
# from where the compiler looks for it. DUMPS: the folder of the link's
# RTL expand dumps, where such an argument shows as virtual-incoming-args.
file(GLOB dumps "${DUMPS}/*.expand")
if(NOT dumps)
  message(FATAL_ERROR "no RTL dumps in ${DUMPS}: cannot check for stack arguments")
endif()
set(bad)
foreach(dump ${dumps})
  file(READ ${dump} text)
  string(REPLACE ";; Function " "\n@@" text "${text}")
  string(REGEX MATCHALL "@@[^\n]*\n[^@]*virtual-incoming-args" hits "${text}")
  foreach(hit ${hits})
    string(REGEX MATCH "^@@([^ \n]*)" name "${hit}")
    list(APPEND bad ${CMAKE_MATCH_1})
  endforeach()
endforeach()
if(bad)
  list(JOIN bad ", " bad)
  message(FATAL_ERROR "an argument goes on the stack, which 16-bit calls cannot "
    "pass (at most 3 integer arguments, no varargs): ${bad}")
endif()
