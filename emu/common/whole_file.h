/* Writing a file whole or not at all: to a temporary name beside it, then
 * renamed over it, so that a reader never sees half of one. */
#ifndef EMU_WHOLE_FILE_H
#define EMU_WHOLE_FILE_H

#include <filesystem>
#include <string>

namespace emu {

/* false, with the reason, when it could not be written; nothing is left
 * behind then, and an older file of that name stays as it was. */
bool write_whole_file(const std::filesystem::path &file, const std::string &text,
		      std::string &error);

/* Whether write_whole_file could write it, tried before the work that
 * makes its text: a file made and removed beside it. false, with the
 * reason, if not; nothing is left behind either way. */
bool can_write_whole_file(const std::filesystem::path &file, std::string &error);

} // namespace emu

#endif
