#include <algorithm>
#include <gtest/gtest.h>

#include "page_checks.h"
#include "process.h"

namespace pagetest {

namespace fs = std::filesystem;

namespace {

bool has(const std::vector<std::string> &v, const std::string &s)
{
	return std::find(v.begin(), v.end(), s) != v.end();
}

/* The src of the element with this id, decoded from its percent escapes. */
std::string src_of(const std::string &dom, const std::string &id)
{
	size_t at = dom.find("id=\"" + id + "\"");
	size_t close = dom.find('>', at), src = dom.find(" src=\"", at);
	if (at == std::string::npos || src == std::string::npos || src > close)
		return "";
	std::string v = dom.substr(src + 6, dom.find('"', src + 6) - src - 6), out;
	for (size_t i = 0; i < v.size(); i++)
		if (v[i] == '%' && i + 2 < v.size()) {
			out += (char)std::stoi(v.substr(i + 1, 2), nullptr, 16);
			i += 2;
		} else {
			out += v[i];
		}
	return out;
}

} // namespace

void check_page_in_browser(Chromium &chromium, const nlohmann::json &record, const fs::path &html)
{
	/* a screenshot tall enough for every case's section, in the same run */
	const Shot shot{html.parent_path() / "index.png", 1240,
			400 + 1250 * (int)record["cases"].size()};
	Loaded l = chromium.load(html, &shot);
	ASSERT_TRUE(l.ok) << l.error;
	for (const std::string &m : l.console)
		ADD_FAILURE() << "console: " << m;
	std::vector<std::string> svgs = ids_of(l.dom, "svg"), audios = ids_of(l.dom, "audio");
	size_t cases = 0;
	for (const auto &c : record["cases"]) {
		std::string name = c["name"];
		cases++;
		EXPECT_TRUE(has(svgs, "timeline-" + name)) << name;
		if (!c["wav"].is_string() || c["wav"].get<std::string>().empty())
			continue;   /* no recording on this PC */
		std::error_code ec; /* a WAV header alone: nothing to play */
		if (fs::file_size(c["wav"].get<std::string>(), ec) <= 44 || ec) {
			EXPECT_FALSE(has(audios, "audio-" + name)) << name;
			continue;
		}
		ASSERT_TRUE(has(audios, "audio-" + name)) << name;
		std::string src = src_of(l.dom, "audio-" + name);
		EXPECT_TRUE(fs::is_regular_file(html.parent_path() / src)) << name << ": " << src;
	}
	EXPECT_GT(cases, 0u);

	std::string bytes = emu::slurp(shot.png);
	EXPECT_EQ(bytes.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
	/* a page of one colour packs to about width x height x 4 / 1032 bytes
	 * (deflate's best), 101 kB at 1240 x 17900; the drawn page takes many
	 * times that (2.4 MB there) */
	const size_t blank = (size_t)shot.width * shot.height * 4 / 1032;
	EXPECT_GT(bytes.size(), std::max<size_t>(40000, 4 * blank)) << shot.png;
}

} // namespace pagetest
