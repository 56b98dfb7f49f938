/*
 * Refuses a path on its type, its size or a failed open, in that order, and returns the first
 * reason met, or an empty string when there is none.
 */
#include "input.h"

#include <fstream>

namespace verify {

namespace fs = std::filesystem;

std::string refuse_input(const fs::path &com, uintmax_t &bytes)
{
	std::error_code ec;
	fs::file_status st = fs::status(com, ec);

	bytes = 0;
	if (!fs::exists(st))
		return "no such file: " + com.string();
	if (fs::is_directory(st))
		return com.string() + " is a directory, not a .COM program";
	if (!fs::is_regular_file(st))
		return com.string() + " is not a regular file";
	// A failure yields the largest uintmax_t, so ec is tested before the size limits.
	bytes = fs::file_size(com, ec);
	if (ec)
		return "cannot read " + com.string() + ": " + ec.message();
	if (bytes == 0)
		return com.string() + " is empty";
	if (bytes > max_com_bytes)
		return com.string() + " holds " + std::to_string(bytes) +
		       " bytes; a .COM program holds at most " + std::to_string(max_com_bytes);
	if (!std::ifstream(com, std::ios::binary))
		return "cannot read " + com.string();
	return "";
}

} // namespace verify
