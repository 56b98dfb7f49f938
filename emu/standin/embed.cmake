# Turn the assembled stand-in into a C++ array the harness carries.
file(READ ${BIN} hex HEX)
string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "/* Generated from standin.S; do not edit. */\n"
    "#include <cstdint>\n#include <vector>\n"
    "namespace emu {\nextern const std::vector<uint8_t> standin_image = {${bytes}};\n}\n")
