/*
 * Loads a .COM program whole into memory, refusing what cannot be one with a reason in error, and
 * words the message for a run stopped at its time limit.
 */
#include "com_file.h"

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace emu {

bool read_com(const fs::path &com, std::string &bytes, std::string &error)
{
	std::error_code ec;
	// With ec this reports failure without throwing; it follows symbolic links, so a link to a
	// program passes.
	fs::file_status st = fs::status(com, ec);

	if (!fs::exists(st)) {
		error = "no such file: " + com.string();
		return false;
	}
	// Checked before opening, since opening a FIFO would block until a writer came.
	if (!fs::is_regular_file(st)) {
		error = "not a regular file: " + com.string();
		return false;
	}
	std::ifstream in(com, std::ios::binary);
	if (!in) {
		error = "cannot read " + com.string();
		return false;
	}
	/* read at most one byte past the limit: a huge file is not slurped */
	bytes.assign(max_com_bytes + 1, '\0');
	in.read(bytes.data(), (std::streamsize)bytes.size());
	// A shorter file sets the stream's fail bit, so gcount alone tells the length: 100 bytes leave
	// 100, an oversized file max_com_bytes + 1.
	bytes.resize((size_t)in.gcount());
	if (bytes.empty() || bytes.size() > max_com_bytes) {
		error = com.string() + ": " +
			(bytes.empty() ? std::string("empty")
				       : "more than " + std::to_string(max_com_bytes) + " bytes") +
			", no size for a .COM program (1 to " + std::to_string(max_com_bytes) +
			" bytes)";
		return false;
	}
	return true;
}

std::string did_not_exit(int timeout_seconds, const std::string &emulator, bool pcs_clock)
{
	return "the program did not exit within " + std::to_string(timeout_seconds) + " s " +
	       (pcs_clock ? "of the PC's time " : "") + "(" + emulator + " was stopped then)";
}

} // namespace emu
