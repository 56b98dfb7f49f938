/*
 * Loads HTML files one after another in a single Chromium tab and returns each one's DOM, console
 * lines and, if asked, a PNG. load() gets a tab from open_tab(), points page_ at its result and
 * lets take() size the tab, navigate, capture and read the DOM. The event handler set in
 * open_tab() runs while those steps wait on the browser, and reports through page_->console,
 * loaded_ and crashed_. The tab is kept while pages succeed and closed after a failure, so the
 * next page starts in a new one.
 */
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

#include "browser.h"

namespace pagetest {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

/* The file's URL, every byte but the plain ones escaped. */
std::string url(const fs::path &html)
{
	static const char hex[] = "0123456789ABCDEF";
	std::string u = "file://";
	for (unsigned char c : fs::absolute(html).lexically_normal().string())
		if (isalnum(c) || std::string("/-._~").find(c) != std::string::npos)
			u += (char)c;
		else
			u += {'%', hex[c >> 4], hex[c & 15]};
	return u;
}

/* A value the page logged, as the console would show it. */
std::string shown(const json &o)
{
	// Strings go in bare and other values as JSON, so 'a' shows as a and 42 as 42.
	if (o.contains("value"))
		return o["value"].is_string() ? o["value"].get<std::string>() : o["value"].dump();
	// NaN, Infinity and the like have no JSON form; the protocol sends them as text here.
	if (o.contains("unserializableValue"))
		return o["unserializableValue"];
	return o.value("description", o.value("type", std::string("?")));
}

/* Where in the page, if said. */
std::string at(const json &o)
{
	// The protocol counts lines from 0, so a lineNumber of 4 is shown as ":5".
	std::string u = o.value("url", "");
	if (u.empty())
		return "";
	return " (" + u +
	       (o.contains("lineNumber") ? ":" + std::to_string(o["lineNumber"].get<long>() + 1)
					 : "") +
	       ")";
}

/* A console message, uncaught exception or browser log entry, as one
 * line; empty for other events. */
std::string message_of(const json &event)
{
	const std::string method = event["method"];
	const json &p = event["params"];
	if (method == "Runtime.consoleAPICalled") {
		// console.error('from', 'the page') becomes "console.error: from the page", then the place
		// of the innermost stack frame. Without a stack, frames is null and no place is added.
		std::string s = "console." + p.value("type", std::string("log")) + ":";
		for (const json &a : p["args"])
			s += " " + shown(a);
		const json &frames =
		    p.contains("stackTrace") ? p["stackTrace"]["callFrames"] : json();
		return s + (frames.is_array() && !frames.empty() ? at(frames[0]) : "");
	}
	if (method == "Runtime.exceptionThrown") {
		const json &d = p["exceptionDetails"];
		std::string s = d.value("text", std::string("exception"));
		if (d.contains("exception"))
			s += " " + shown(d["exception"]);
		return s + at(d);
	}
	if (method == "Log.entryAdded") {
		const json &e = p["entry"];
		return e.value("level", std::string("?")) + " (" +
		       e.value("source", std::string("?")) +
		       "): " + e.value("text", std::string()) + at(e);
	}
	return "";
}

/* A PNG's width and height from its header; false if it is no PNG. */
bool png_size(const std::string &png, int &width, int &height)
{
	// 24 bytes reach just past the two sizes: 8 of signature, 4 of chunk length, 4 of "IHDR", then
	// width at 16 and height at 20.
	if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
	    png.compare(12, 4, "IHDR") != 0)
		return false;
	auto u32 = [&](size_t i) {
		// Big-endian: 00 00 03 20 is 800. Without the unsigned casts a byte from 0x80 up would be
		// sign-extended and spoil the higher ones.
		return (int)((unsigned char)png[i] << 24 | (unsigned char)png[i + 1] << 16 |
			     (unsigned char)png[i + 2] << 8 | (unsigned char)png[i + 3]);
	};
	width = u32(16);
	height = u32(20);
	return true;
}

} // namespace

std::string find_chromium()
{
	const char *path = std::getenv("PATH");
	std::stringstream dirs(path ? path : "");
	std::string d;
	while (std::getline(dirs, d, ':'))
		for (const char *name : {"chromium", "chromium-browser"}) {
			// An empty entry in PATH means the current directory, as it does to a shell.
			fs::path p = fs::path(d.empty() ? "." : d) / name;
			if (access(p.c_str(), X_OK) == 0)
				return p.string();
		}
	return "";
}

bool Chromium::open_tab(std::string &error)
{
	// The browser is started at most once. If that fails, start_error_ stays set and each later
	// page fails at once with the same message.
	if (!tried_) {
		tried_ = true;
		std::string exe = find_chromium();
		if (exe.empty())
			start_error_ = "no chromium on PATH (tools/install-deps test installs it)";
		else
			devtools_.start(exe, {}, start_error_);
	}
	if (!start_error_.empty()) {
		error = start_error_;
		return false;
	}
	// session_ is set only after every step below has succeeded, so a tab that is half set up is
	// never reused.
	if (!session_.empty())
		return true;
	DevTools &dt = devtools_;
	json r;
	if (!dt.call("Target.createTarget", {{"url", "about:blank"}}, "", r, error))
		return false;
	// Kept before attaching, so that close_tab() can close the tab if a later step fails.
	target_ = r.value("targetId", "");
	if (!dt.call("Target.attachToTarget", {{"targetId", target_}, {"flatten", true}}, "", r,
		     error)) {
		close_tab();
		return false;
	}
	const std::string session = r.value("sessionId", "");
	// Set before the domains are enabled, so that their first events are heard. The session is
	// captured by value because session_ is still empty at this point; events from other sessions
	// are dropped.
	dt.on_event([this, session](const json &e) {
		if (e.value("sessionId", "") != session)
			return;
		const std::string method = e["method"];
		const json &p = e["params"];
		std::string m = message_of(e);
		if (!m.empty() && page_)
			page_->console.push_back(m);
		if (method == "Page.lifecycleEvent" && p.value("name", "") == "load")
			loaded_.insert(p.value("loaderId", ""));
		else if (method == "Inspector.targetCrashed")
			crashed_ = true;
		else if (method == "Page.javascriptDialogOpening") {
			/* it would hold the page: said, and dismissed */
			if (page_)
				page_->console.push_back("dialog " +
							 p.value("type", std::string()) + ": " +
							 p.value("message", std::string()));
			std::string ignored;
			// Sent without waiting: this handler runs inside DevTools::read_some(), and a call()
			// here would enter that again.
			devtools_.send("Page.handleJavaScriptDialog", {{"accept", false}}, session,
				       ignored);
		}
	});
	for (const char *domain :
	     {"Page.enable", "Runtime.enable", "Log.enable", "Inspector.enable"})
		if (!dt.call(domain, json::object(), session, r, error)) {
			close_tab();
			return false;
		}
	if (!dt.call("Page.setLifecycleEventsEnabled", {{"enabled", true}}, session, r, error)) {
		close_tab();
		return false;
	}
	session_ = session;
	// A new tab has the browser's own size, which 0 x 0 stands for in take().
	shot_width_ = shot_height_ = 0;
	crashed_ = false;
	return true;
}

void Chromium::close_tab()
{
	// The handler goes first, so nothing heard while closing is put down to a page. With no tab
	// open the rest does nothing, which lets the destructor call this at any time.
	devtools_.on_event(nullptr);
	page_ = nullptr;
	if (!target_.empty()) {
		std::string ignored;
		json r;
		devtools_.call("Target.closeTarget", {{"targetId", target_}}, "", r, ignored, 10);
	}
	target_.clear();
	session_.clear();
}

bool Chromium::go(const std::string &u, std::string &error)
{
	json r;
	// Cleared before navigating, since the load event may be handled while call() still waits for
	// the reply.
	loaded_.clear();
	if (!devtools_.call("Page.navigate", {{"url", u}}, session_, r, error))
		return false;
	// A navigation that fails still gets an ordinary reply, with the reason in errorText.
	if (r.contains("errorText")) {
		error = "chromium could not open " + u + ": " + r["errorText"].get<std::string>();
		return false;
	}
	// The loader id ties the wait to this navigation: a late load event from the page before
	// carries another id and does not end it. A crash ends the wait early instead of using up the
	// 60 seconds.
	const std::string loader = r.value("loaderId", "");
	if (!devtools_.wait_until([&] { return crashed_ || loaded_.count(loader); }, "load " + u,
				  60, error))
		return false;
	if (crashed_) {
		error = "chromium's tab crashed on " + u + ": " + devtools_.log().substr(0, 3000);
		return false;
	}
	return true;
}

bool Chromium::take(const std::string &u, const Shot *shot, Loaded &l)
{
	DevTools &dt = devtools_;
	std::string &error = l.error;
	json r;
	const int width = shot ? shot->width : 0, height = shot ? shot->height : 0;
	// The size is sent only when it changes, and recorded only after both commands succeed. A
	// device scale factor of 1 makes one CSS pixel one image pixel, which the size check on the
	// PNG below relies on.
	if (width != shot_width_ || height != shot_height_) {
		const bool set = shot ? dt.call("Emulation.setDeviceMetricsOverride",
						{{"width", width},
						 {"height", height},
						 {"deviceScaleFactor", 1},
						 {"mobile", false}},
						session_, r, error)
				      : dt.call("Emulation.clearDeviceMetricsOverride",
						json::object(), session_, r, error);
		if (!set || !dt.call("Emulation.setScrollbarsHidden", {{"hidden", shot != nullptr}},
				     session_, r, error))
			return false;
	}
	shot_width_ = width;
	shot_height_ = height;

	if (!go(u, error))
		return false;
	if (shot) {
		if (!dt.call("Page.captureScreenshot", {{"format", "png"}}, session_, r, error))
			return false;
		std::string png;
		int w = 0, h = 0;
		if (!from_base64(r.value("data", ""), png) || !png_size(png, w, h)) {
			error = "chromium's screenshot of " + u + " is no PNG";
			return false;
		}
		if (w != width || h != height) {
			error = "chromium's screenshot of " + u + " is " + std::to_string(w) + "x" +
				std::to_string(h) + ", not " + std::to_string(width) + "x" +
				std::to_string(height);
			return false;
		}
		std::ofstream out(shot->png, std::ios::binary);
		// Flushed inside the test, so that a write failing late, as on a full disk, is reported;
		// the stream's destructor would drop it.
		if (!(out << png) || !out.flush()) {
			error = "cannot write " + shot->png.string();
			return false;
		}
	}
	if (!dt.call(
		"Runtime.evaluate",
		{{"expression", "document.documentElement.outerHTML"}, {"returnByValue", true}},
		session_, r, error))
		return false;
	// A script error also comes back as a successful call, so the result is checked for an
	// exception and for being a string.
	if (r.contains("exceptionDetails") || !r["result"]["value"].is_string()) {
		error = "no document from chromium: " + r.dump().substr(0, 3000);
		return false;
	}
	l.dom = r["result"]["value"];
	/* away to a blank page: what this one still says is said before it is gone */
	return go("about:blank", error);
}

Loaded Chromium::load(const fs::path &html, const Shot *shot)
{
	Loaded l;
	if (!open_tab(l.error))
		return l;
	// The event handler writes through this pointer to a local, so it must be cleared again before
	// the function returns.
	page_ = &l;
	l.ok = take(url(html), shot, l);
	page_ = nullptr;
	if (!l.ok)
		close_tab(); /* in a state unknown: the next page gets a new one */
	return l;
}

std::vector<std::string> ids_of(const std::string &dom, const std::string &tag)
{
	std::vector<std::string> ids;
	// The space after the tag keeps "a" from matching "<audio "; a tag without attributes is
	// passed over, having no id.
	for (size_t at = dom.find("<" + tag + " "); at != std::string::npos;
	     at = dom.find("<" + tag + " ", at + 1)) {
		// The id counts only if it comes before the tag's closing '>'; otherwise it belongs to a
		// later element. For <svg class="x" id="t"> the 5 characters of ' id="' are skipped and
		// "t" is kept.
		size_t close = dom.find('>', at), id = dom.find(" id=\"", at);
		if (id == std::string::npos || id > close)
			continue;
		ids.push_back(dom.substr(id + 5, dom.find('"', id + 5) - id - 5));
	}
	return ids;
}

} // namespace pagetest
