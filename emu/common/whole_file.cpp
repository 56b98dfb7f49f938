#include "whole_file.h"

#include <fstream>
#include <unistd.h>

namespace emu {

namespace fs = std::filesystem;

bool write_whole_file(const fs::path &file, const std::string &text, std::string &error)
{
	fs::path tmp = file;
	tmp += ".tmp" + std::to_string(getpid());
	std::error_code ec;
	{
		std::ofstream out(tmp, std::ios::binary);
		out << text;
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
