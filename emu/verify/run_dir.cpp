/*
 * Makes and names the folders for verification runs. make_run_dir builds a name from the UTC time
 * and the process id, then tries it and its numbered variants until one can be created;
 * runs_beside only works out a path and creates nothing.
 */
#include "run_dir.h"

#include <ctime>
#include <unistd.h>

namespace verify {

namespace fs = std::filesystem;

bool make_run_dir(const fs::path &parent, fs::path &dir, std::string &error)
{
	std::error_code ec;
	fs::path base = fs::absolute(parent, ec).lexically_normal();

	fs::create_directories(base, ec);
	if (ec || !fs::is_directory(base)) {
		error = "cannot make " + base.string() + (ec ? ": " + ec.message() : "");
		return false;
	}
	char stamp[32];
	std::time_t now = std::time(nullptr);
	std::tm utc{};
	gmtime_r(&now, &utc);
	std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &utc);
	std::string name = std::string(stamp) + "-" + std::to_string(getpid());

	/* create_directory is false for a folder already there: never share one */
	for (int n = 1; n < 100; n++) {
		// The plain name first, then the suffixes -2 to -99.
		fs::path d = base / (n == 1 ? name : name + "-" + std::to_string(n));
		if (fs::create_directory(d, ec)) {
			dir = d;
			return true;
		}
		if (ec) {
			error = "cannot make " + d.string() + ": " + ec.message();
			return false;
		}
	}
	error = "no free run folder under " + base.string();
	return false;
}

fs::path runs_beside(const fs::path &com)
{
	std::error_code ec;
	fs::path abs = fs::absolute(com, ec).lexically_normal();

	// Replaces the extension rather than adding one: demo.com gives demo.verify.
	return abs.replace_extension(".verify");
}

} // namespace verify
