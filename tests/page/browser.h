/* Pages opened in headless Chromium, one browser for many pages: each
 * page's DOM once loaded, what it said on the console, and a screenshot. */
#ifndef TESTS_PAGE_BROWSER_H
#define TESTS_PAGE_BROWSER_H

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "devtools.h"

namespace pagetest {

struct Loaded {
	bool ok = false;
	std::string error;
	std::string dom;		  /* the document as the browser built it */
	std::vector<std::string> console; /* console messages, errors among them */
};

/* Chromium found on PATH, or empty. */
std::string find_chromium();

/* A screenshot of the page's top, width x height pixels, as PNG. */
struct Shot {
	std::filesystem::path png;
	int width, height;
};

/* One headless Chromium, started on the first page and ended with this;
 * its pages are loaded one after another in one tab. */
class Chromium
{
public:
	Chromium() = default;
	Chromium(const Chromium &) = delete;
	Chromium &operator=(const Chromium &) = delete;
	~Chromium()
	{
		close_tab();
	}
	/* Open the file, as a person opening it from its folder would; with a
	 * shot, also take that screenshot. What the page says until it is
	 * left for a blank page is its console. */
	Loaded load(const std::filesystem::path &html, const Shot *shot = nullptr);

private:
	bool open_tab(std::string &error);
	void close_tab();
	bool go(const std::string &url, std::string &error);
	bool take(const std::string &url, const Shot *shot, Loaded &l);

	DevTools devtools_;
	bool tried_ = false;
	std::string start_error_;	       /* why it did not start, if it did not */
	std::string target_, session_;	       /* the tab, once open */
	int shot_width_ = 0, shot_height_ = 0; /* its size as set; 0: the browser's own */
	std::set<std::string> loaded_;	       /* loaders whose document has loaded */
	bool crashed_ = false;
	Loaded *page_ = nullptr; /* the page being loaded, that hears the console */
};

/* The ids of the elements in dom with the tag, e.g. "svg" or "audio". */
std::vector<std::string> ids_of(const std::string &dom, const std::string &tag);

} // namespace pagetest

#endif
