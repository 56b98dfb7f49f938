# Report the size of a .COM (PITDEMO.COM's goal: at most 1024 bytes).
file(SIZE ${COM} size)
get_filename_component(name ${COM} NAME)
message(STATUS "${name}: ${size} bytes")
