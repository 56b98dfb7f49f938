/*
 * Text goes to a temporary file named after the target plus the process id, and a rename puts it
 * in place; the trial call makes and removes a file of that same name, which shows that the folder
 * takes new files.
 */
#include "whole_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace emu {

namespace fs = std::filesystem;

namespace {

/* The name a file is written under before it is renamed over `file`. */
fs::path beside(const fs::path &file)
{
	fs::path tmp = file;
	tmp += ".tmp" + std::to_string(getpid());
	return tmp;
}

} // namespace

bool can_write_whole_file(const fs::path &file, std::string &error)
{
	std::error_code ec;
	if (fs::is_directory(file, ec)) {
		error = "cannot write " + file.string() + ": it is a folder";
		return false;
	}
	const fs::path tmp = beside(file);
	// O_EXCL fails on a file that already exists, so the remove below deletes only what this call
	// made.
	int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
	if (fd < 0) {
		error = "cannot write " + file.string() + ": " + std::strerror(errno);
		return false;
	}
	close(fd);
	fs::remove(tmp, ec);
	return true;
}

bool write_whole_file(const fs::path &file, const std::string &text, std::string &error)
{
	const fs::path tmp = beside(file);
	std::error_code ec;
	{
		std::ofstream out(tmp, std::ios::binary);
		out << text;
		// Closing flushes the last buffered text, so a full disk shows in the stream's state
		// before the rename.
		out.close();
		if (!out) {
			fs::remove(tmp, ec);
			error = "cannot write " + file.string();
			return false;
		}
	}
	fs::rename(tmp, file, ec);
	if (ec) {
		error = "cannot write " + file.string() + ": " + ec.message();
		fs::remove(tmp, ec);
		return false;
	}
	return true;
}

} // namespace emu
