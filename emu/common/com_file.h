/* What every harness asks of a program before it runs it. */
#ifndef EMU_COM_FILE_H
#define EMU_COM_FILE_H

#include <cstddef>
#include <filesystem>
#include <string>

namespace emu {

/* A .COM is loaded at offset 100h of one 64 KiB segment, less the stack word. */
constexpr size_t max_com_bytes = 0xff00;

/* How long a harness lets one emulator run before it ends it, by default. */
constexpr int default_timeout_seconds = 60;

/* A run that reached the time limit, in words: the program's, not the
 * emulator's. `pcs_clock`: the limit was the emulated PC's own time. */
std::string did_not_exit(int timeout_seconds, const std::string &emulator, bool pcs_clock = false);

/* The bytes of a regular file of 1 to max_com_bytes bytes; false and why if not. */
bool read_com(const std::filesystem::path &com, std::string &bytes, std::string &error);

} // namespace emu

#endif
