/* Pages opened in headless Chromium: fixture records of an accepted and a
 * rejected program, and of faulty runs (a hang, a writer without end, a
 * program that exits at once, port B on from the start), load without a
 * word on the console, show every case's timeline and recording, and keep
 * a screenshot beside the page. */
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

#include "browser.h"
#include "fixture.h"
#include "page.h"
#include "page_checks.h"
#include "svg_text.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

using Browser = TempFolder;

TEST_F(Browser, FixturePagesLoadCleanlyWithEveryCasesPictureAndSound)
{
	pagetest::Chromium chromium; /* one for all the pages */
	for (const char *name : {"accepted", "rejected", "hang", "flood", "quit", "portb"}) {
		SCOPED_TRACE(name);
		fs::path sub = dir / name;
		fs::create_directories(sub);
		nlohmann::json r = pagetest::load_fixture(name, sub);
		std::string error;
		ASSERT_TRUE(write_page(r, sub / "index.html", error)) << error;
		pagetest::check_page_in_browser(chromium, r, sub / "index.html");
	}
}

/* As the browser builds it: a writer without end's writes summed up, a
 * hang's stop at its moment. */
TEST_F(Browser, FaultyRunsAreDrawnInTheBrowser)
{
	pagetest::Chromium chromium;
	for (const char *name : {"flood", "hang"}) {
		SCOPED_TRACE(name);
		fs::path sub = dir / name;
		nlohmann::json r = pagetest::load_fixture(name, sub);
		std::string error;
		ASSERT_TRUE(write_page(r, sub / "index.html", error)) << error;
		pagetest::Loaded l = chromium.load(sub / "index.html");
		ASSERT_TRUE(l.ok) << l.error;
		const std::string svg = pagetest::svg_of(l.dom, "timeline-console");
		ASSERT_FALSE(svg.empty());
		EXPECT_NE(svg.find(">no exit: stopped<"), std::string::npos);
		EXPECT_EQ(!pagetest::pieces(svg, "<text class=\"summary out\"", "</text>").empty(),
			  std::string(name) == "flood");
	}
}

TEST_F(Browser, RejectedProgramsFaultsAreOnThePage)
{
	nlohmann::json r = pagetest::load_fixture("rejected", dir);
	std::string error;
	ASSERT_TRUE(write_page(r, dir / "index.html", error)) << error;
	pagetest::Loaded l = pagetest::Chromium().load(dir / "index.html");
	ASSERT_TRUE(l.ok) << l.error;
	EXPECT_NE(l.dom.find("<title>MODE3.COM: FAILS</title>"), std::string::npos);
	for (const auto &c : r["cases"])
		for (const auto &f : c["faults"])
			EXPECT_NE(l.dom.find(f["text"].get<std::string>()), std::string::npos)
			    << f["text"];
}

/* The console check itself: a page that reaches out is caught, and every
 * other way a page speaks, each on its own page. The pages are loaded one
 * after another in one browser, a quiet page after each, which must stay
 * quiet (nothing a page said is taken for the next one's). */
TEST_F(Browser, APageThatFetchesOrSpeaksIsCaughtOnItsOwnConsole)
{
	const struct {
		const char *what, *head, *body, *heard;
	} pages[] = {
	    {"fetches",
	     "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'\">",
	     "<img src=\"http://127.0.0.1:9/x.png\">", "Content Security Policy"},
	    {"console", "", "<script>console.error('from', 'the page')</script>", "from the page"},
	    {"uncaught", "", "<script>throw new Error('thrown here')</script>", "thrown here"},
	    {"rejected", "", "<script>Promise.reject(new Error('not kept'))</script>", "not kept"},
	    {"missing", "", "<img src=\"no-such.png\">", "ERR_FILE_NOT_FOUND"},
	    {"dialog", "", "<script>alert('hello')</script>", "hello"},
	};
	std::ofstream(dir / "quiet.html")
	    << "<!DOCTYPE html><html><body><p>quiet</p></body></html>";
	pagetest::Chromium chromium;
	for (const auto &p : pages) {
		SCOPED_TRACE(p.what);
		fs::path html = dir / (std::string(p.what) + ".html");
		std::ofstream(html) << "<!DOCTYPE html><html><head>" << p.head << "</head><body>"
				    << p.body << "</body></html>";
		pagetest::Loaded l = chromium.load(html);
		ASSERT_TRUE(l.ok) << l.error;
		std::string all;
		for (const std::string &m : l.console)
			all += m + "\n";
		EXPECT_NE(all.find(p.heard), std::string::npos) << all;
		pagetest::Loaded q = chromium.load(dir / "quiet.html");
		ASSERT_TRUE(q.ok) << q.error;
		EXPECT_NE(q.dom.find("<p>quiet</p>"), std::string::npos);
		EXPECT_TRUE(q.console.empty()) << q.console.front();
	}
}

/* A browser that cannot be had is a plain error, its log in it, and
 * leaves no profile behind: none on PATH, one that fails at once. */
TEST_F(Browser, AChromiumThatCannotBeHadIsAPlainError)
{
	const struct {
		const char *what, *script, *error, *log;
	} rows[] = {
	    {"none", nullptr, "no chromium on PATH", nullptr},
	    {"fails", "#!/bin/sh\necho it broke >&2\nexit 3\n", "(it exited with status 3)",
	     "it broke"},
	};
	const char *path_set = std::getenv("PATH"), *tmp_set = std::getenv("TMPDIR");
	const std::string path = path_set ? path_set : "/usr/bin:/bin",
			  tmp = tmp_set ? tmp_set : "";
	std::ofstream(dir / "page.html") << "<!DOCTYPE html><html><body></body></html>";
	for (const auto &r : rows) {
		SCOPED_TRACE(r.what);
		fs::path bin = dir / r.what, temp = dir / (std::string(r.what) + "-tmp");
		fs::create_directories(bin);
		fs::create_directories(temp);
		if (r.script) {
			std::ofstream(bin / "chromium") << r.script;
			fs::permissions(bin / "chromium", fs::perms::owner_all);
		}
		setenv("PATH", bin.c_str(), 1);
		setenv("TMPDIR", temp.c_str(), 1); /* where its profile would be */
		pagetest::Loaded l = pagetest::Chromium().load(dir / "page.html");
		setenv("PATH", path.c_str(), 1);
		if (tmp.empty())
			unsetenv("TMPDIR");
		else
			setenv("TMPDIR", tmp.c_str(), 1);
		EXPECT_FALSE(l.ok);
		EXPECT_NE(l.error.find(r.error), std::string::npos) << l.error;
		if (r.log) {
			EXPECT_NE(l.error.find(r.log), std::string::npos) << l.error;
		}
		EXPECT_TRUE(fs::is_empty(temp)) << temp;
	}
}

} // namespace
