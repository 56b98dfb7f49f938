/* A page opened in headless Chromium: its DOM once loaded, what it said
 * on the console, and a screenshot. */
#ifndef TESTS_PAGE_BROWSER_H
#define TESTS_PAGE_BROWSER_H

#include <filesystem>
#include <string>
#include <vector>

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

/* Open the file, as a person opening it from its folder would; with a
 * shot, also take that screenshot, in the same run of the browser. */
Loaded load_page(const std::filesystem::path &html, const Shot *shot = nullptr);

/* The ids of the elements in dom with the tag, e.g. "svg" or "audio". */
std::vector<std::string> ids_of(const std::string &dom, const std::string &tag);

} // namespace pagetest

#endif
