# Report the size of a .COM (PITDEMO.COM's table by part: tools/comsize).
file(SIZE ${COM} size)
get_filename_component(name ${COM} NAME)
message(STATUS "${name}: ${size} bytes")
