#include <cstdlib>
#include <sstream>
#include <unistd.h>

#include "browser.h"
#include "process.h"

namespace pagetest {

namespace fs = std::filesystem;

namespace {

/* Chromium's run with a fresh profile, kept from any network and update. */
bool chromium(const std::vector<std::string> &args, std::string &log, std::string &error)
{
	std::string exe = find_chromium();
	if (exe.empty()) {
		error = "no chromium on PATH (tools/install-deps test installs it)";
		return false;
	}
	fs::path profile;
	if (!emu::make_temp_dir("page-chromium", profile, error))
		return false;
	std::vector<std::string> argv = {exe,
					 "--headless",
					 "--disable-gpu",
					 "--no-first-run",
					 "--disable-background-networking",
					 "--disable-component-update",
					 "--disable-sync",
					 "--disable-quic",
					 "--user-data-dir=" + (profile / "profile").string(),
					 "--enable-logging=stderr",
					 "--v=0"};
	if (geteuid() == 0) /* Chromium's sandbox refuses root */
		argv.push_back("--no-sandbox");
	argv.insert(argv.end(), args.begin(), args.end());
	emu::ProcessRun p = emu::run_process(argv, {}, profile / "log", 60);
	log = emu::slurp(profile / "log");
	std::error_code ec;
	fs::remove_all(profile, ec);
	if (!p.started || p.timed_out || p.exit_status != 0) {
		error = "chromium failed (" +
			(p.error.empty() ? "status " + std::to_string(p.exit_status) : p.error) +
			"): " + log.substr(0, 3000);
		return false;
	}
	return true;
}

std::string url(const fs::path &html)
{
	return "file://" + fs::absolute(html).lexically_normal().string();
}

} // namespace

std::string find_chromium()
{
	const char *path = std::getenv("PATH");
	std::stringstream dirs(path ? path : "");
	std::string d;
	while (std::getline(dirs, d, ':'))
		for (const char *name : {"chromium", "chromium-browser"}) {
			fs::path p = fs::path(d.empty() ? "." : d) / name;
			if (access(p.c_str(), X_OK) == 0)
				return p.string();
		}
	return "";
}

Loaded load_page(const fs::path &html, const Shot *shot)
{
	Loaded l;
	std::string log;
	std::vector<std::string> args = {"--dump-dom"};
	if (shot)
		args.insert(args.end(), {"--hide-scrollbars",
					 "--window-size=" + std::to_string(shot->width) + "," +
					     std::to_string(shot->height),
					 "--screenshot=" + fs::absolute(shot->png).string()});
	args.push_back(url(html));
	if (!chromium(args, log, l.error))
		return l;
	size_t begin = log.find("<html"), end = log.rfind("</html>");
	if (begin == std::string::npos || end == std::string::npos || end < begin) {
		l.error = "no document in chromium's output: " + log.substr(0, 3000);
		return l;
	}
	l.dom = log.substr(begin, end + 7 - begin);
	std::stringstream lines(log.substr(0, begin) + log.substr(end + 7));
	for (std::string line; std::getline(lines, line);)
		if (line.find(":CONSOLE") != std::string::npos)
			l.console.push_back(line);
	l.ok = true;
	return l;
}

std::vector<std::string> ids_of(const std::string &dom, const std::string &tag)
{
	std::vector<std::string> ids;
	for (size_t at = dom.find("<" + tag + " "); at != std::string::npos;
	     at = dom.find("<" + tag + " ", at + 1)) {
		size_t close = dom.find('>', at), id = dom.find(" id=\"", at);
		if (id == std::string::npos || id > close)
			continue;
		ids.push_back(dom.substr(id + 5, dom.find('"', id + 5) - id - 5));
	}
	return ids;
}

} // namespace pagetest
