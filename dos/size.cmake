# Report the size of the .COM against its 1024-byte goal.
file(SIZE ${COM} size)
if(size GREATER 1024)
  message(STATUS "PITDEMO.COM: ${size} bytes (over the 1024-byte goal)")
else()
  message(STATUS "PITDEMO.COM: ${size} bytes (goal: at most 1024)")
endif()
