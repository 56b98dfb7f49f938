/* The timeline and what a reader sees beside it, on fixture records with
 * one thing changed: where labels go, what is marked, what is said. */
#include <gtest/gtest.h>

#include "captions.h"
#include "fixture.h"
#include "html.h"
#include "page.h"
#include "svg_text.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using Timeline = TempFolder;

using namespace pagetest;

/* Labels stay in their own part of the axis: right of the lane titles, and
 * on one side of the squeezed wait. The file case's report comes at the
 * exit, after the tone: it is drawn there, not back across the wait. */
TEST_F(Timeline, LabelsStayInTheirPartOfTheAxis)
{
	json r = pagetest::load_fixture("accepted", dir);
	const std::string html = page::render_page(r, dir);
	for (const char *name : {"console", "file", "counter0-mode3", "short-writes"}) {
		SCOPED_TRACE(name);
		const std::string svg = svg_of(html, std::string("timeline-") + name);
		const std::vector<std::string> cut = pieces(svg, "<rect class=\"squeezed\"", "/>");
		ASSERT_EQ(cut.size(), 1u);
		const double xa = attr(cut[0], "x"), xc = xa + attr(cut[0], "width");
		size_t late_outputs = 0;
		for (const std::string &g : pieces(svg, "<g class=", "</g>")) {
			const std::string text = pieces(g, "<text", "</text>").at(0);
			const double moment = attr(pieces(g, "<line", "/>").at(0), "x1");
			/* the page's width for a character, and a little less, to be fair */
			const double w = chars(inner(text)) * 6.0, x = attr(text, "x");
			const bool left = text.find("text-anchor=\"end\"") != std::string::npos;
			const double x0 = left ? x - w : x, x1 = left ? x : x + w;
			EXPECT_GE(x0, 199) << g;
			EXPECT_FALSE(x0 < xa - 1 && x1 > xa + 1) << "across the cut:\n" << g;
			EXPECT_FALSE(x0 < xc - 1 && x1 > xc + 1) << "across the cut:\n" << g;
			if (g.find("class=\"out\"") != std::string::npos && moment > xc) {
				late_outputs++;
				EXPECT_GE(x0, xc - 1) << g;
			}
		}
		EXPECT_EQ(late_outputs, std::string(name) == "file" ? 1u : 0u);
	}
}

/* Port B's written bytes go below its two lines, not through them. */
TEST_F(Timeline, PortBBytesAreBelowItsLines)
{
	json r = pagetest::load_fixture("accepted", dir);
	const std::string svg = svg_of(page::render_page(r, dir), "timeline-console");
	const std::vector<std::string> spk = pieces(svg, "<path class=\"spk\"", "/>");
	ASSERT_EQ(spk.size(), 1u);
	double lowest = 0;
	const std::string d = spk[0].substr(spk[0].find("d=\""));
	for (size_t i = 0; i < d.size(); i++)
		if (d[i] == 'V' || (d[i] == ' ' && std::isdigit((unsigned char)d[i + 1])))
			lowest = std::max(lowest, std::stod(d.substr(i + 1)));
	size_t bytes = 0;
	for (const std::string &t : pieces(svg, "<text class=\"small\"", "</text>"))
		if (t.find(">0x") != std::string::npos) {
			bytes++;
			/* 9.5 px text: its top well below the line */
			EXPECT_GT(attr(t, "y") - 8, lowest) << t;
		}
	EXPECT_EQ(bytes, 2u) << "on, then off";
}

/* A fault about one access is marked at that moment. */
TEST_F(Timeline, AFaultIsMarkedWhereItHappened)
{
	json r = pagetest::load_fixture("rejected", dir);
	json &c = case_named(r, "counter0-mode3");
	c["faults"][0]["us"] = c["marks"]["tone_on_us"];
	const std::string svg = svg_of(page::render_page(r, dir), "timeline-counter0-mode3");
	const std::vector<std::string> marks = pieces(svg, "<g class=\"fault\">", "</g>");
	ASSERT_EQ(marks.size(), 1u) << svg;
	EXPECT_NE(marks[0].find(">✗ wait<"), std::string::npos) << marks[0];
	EXPECT_NE(marks[0].find(page::esc(c["faults"][0]["text"].get<std::string>())),
		  std::string::npos);
}

/* The summary counts the program's faults; a case not judged has none. */
TEST_F(Timeline, ACaseNotJudgedShowsNoCountOfFaults)
{
	json r = pagetest::load_fixture("accepted", dir);
	json &c = case_named(r, "bochs");
	c["verdict"] = "could_not_judge";
	c["faults"] = json::array({{{"code", "run"}, {"text", "Bochs failed to start"}}});
	const std::string html = page::render_page(r, dir);
	const std::string row = pieces(html, "<tr><td><a href=\"#case-bochs\"", "</tr>").at(0);
	EXPECT_NE(row.find("<td>not judged</td>"), std::string::npos) << row;
	EXPECT_EQ(row.find("<td>1</td>"), std::string::npos) << row;
}

/* Every figure has a caption in words, and no column of raw keys. */
TEST_F(Timeline, FiguresHaveCaptionsNotKeys)
{
	json r = pagetest::load_fixture("accepted", dir);
	json &figures = case_named(r, "console")["figures"];
	for (const char *key : {"counter0_period_ms", "reruns_after_host_stall", "run_length_s",
				"baseline_s", "baseline_spread_s"})
		figures.push_back({{"key", key}, {"value", 1}, {"unit", ""}});
	const std::string html = page::render_page(r, dir);
	const std::string table = pieces(html, "<table class=\"figures\">", "</table>").at(0);
	for (const json &f : figures) {
		const std::string key = f["key"];
		EXPECT_EQ(page::figure_caption(key).find('_'), std::string::npos) << key;
		EXPECT_NE(table.find("<td>" + page::esc(page::figure_caption(key)) + "</td>"),
			  std::string::npos)
		    << key;
		EXPECT_EQ(table.find(key), std::string::npos) << key << " shown as it is";
	}
}

/* The player counts whole seconds; the page says the tone's length in full. */
TEST_F(Timeline, TheTonesLengthIsToldBesideThePlayer)
{
	json r = pagetest::load_fixture("accepted", dir);
	json &c = case_named(r, "console");
	for (json &f : c["figures"])
		if (f["key"] == "tone_ms")
			f["value"] = 3994.5;
	const std::string html = page::render_page(r, dir);
	EXPECT_NE(html.find("for 3994.5 ms (3.99 s; the player counts whole seconds)"),
		  std::string::npos);
}

/* A program that hung at once: said in words, no empty lanes, and no
 * player for a recording that holds nothing. */
TEST_F(Timeline, AHangSaysWhatItKnows)
{
	json r = pagetest::load_fixture("accepted", dir);
	json &c = case_named(r, "console");
	c["events"] = json::array({{{"us", 0}, {"kind", "mark"}, {"meaning", "start"}}});
	c["marks"] = {{"start_us", 0},
		      {"tone_on_us", -1},
		      {"report_end_us", -1},
		      {"tone_off_us", -1},
		      {"exit_us", -1}};
	c["polls"] = {{"count", 0}};
	c["lines"] = json::array();
	pagetest::write_square_wav(c["wav"].get<std::string>(), 850, 0, 2000);
	const std::string html = page::render_page(r, dir);
	const std::string svg = svg_of(html, "timeline-console");
	EXPECT_NE(svg.find("no port access and no DOS call"), std::string::npos) << svg;
	EXPECT_NE(svg.find(">no exit: stopped<"), std::string::npos);
	EXPECT_EQ(svg.find("commands to port 0x43"), std::string::npos) << "an empty lane";
	EXPECT_EQ(html.find("id=\"audio-console\""), std::string::npos) << "nothing to play";
	EXPECT_NE(html.find("The recording holds no sound"), std::string::npos);
	EXPECT_NE(html.find("Nothing was written."), std::string::npos);
}

/* A port above 0xFF is named in full, not by its low byte. */
TEST_F(Timeline, AnOtherPortIsNamedInFull)
{
	json r = pagetest::load_fixture("accepted", dir);
	case_named(r, "console")["events"].push_back({{"us", 100},
						      {"kind", "port"},
						      {"port", 0x3F8},
						      {"value", 0x41},
						      {"write", true},
						      {"meaning", ""}});
	const std::string svg = svg_of(page::render_page(r, dir), "timeline-console");
	EXPECT_NE(svg.find("0x41 → 0x3F8"), std::string::npos) << svg;
}

/* A lane of thousands of accesses, too close together to label each, is
 * drawn as a tick for each and one summary that counts them. */
TEST_F(Timeline, ACrowdedLaneIsSummedUp)
{
	json r = pagetest::load_fixture("accepted", dir);
	json &c = case_named(r, "console");
	json &events = c["events"];
	for (int i = 0; i < 3000; i++)
		events.push_back({{"us", 100 + i},
				  {"kind", "port"},
				  {"port", 0x42},
				  {"value", i & 0xff},
				  {"write", true},
				  {"meaning", ""}});
	/* and where the record itself left some out, that is marked */
	c["events_left_out"] = 12345;
	events.push_back({{"us", 3200},
			  {"kind", "mark"},
			  {"meaning", "12345 port accesses and DOS calls not listed"}});
	size_t before_wait = 0; /* the counters' accesses up to those: all in the start part */
	for (const json &e : events)
		before_wait +=
		    e["kind"] == "port" && e["port"] >= 0x40 && e["port"] <= 0x42 && e["us"] < 3100;
	const std::string svg = svg_of(page::render_page(r, dir), "timeline-console");
	EXPECT_NE(svg.find(">... 12345 not listed<"), std::string::npos);
	EXPECT_LE(pieces(svg, "<g class=\"ev\">", "</g>").size(), 20u);
	const std::vector<std::string> sums = pieces(svg, "<text class=\"summary ev\"", "</text>");
	ASSERT_EQ(sums.size(), 1u) << svg;
	EXPECT_NE(sums[0].find(">" + std::to_string(before_wait) + " accesses</text>"),
		  std::string::npos)
	    << sums[0];
	const std::vector<std::string> ticks = pieces(svg, "<path class=\"ticks ev\"", "/>");
	ASSERT_EQ(ticks.size(), 1u);
	EXPECT_EQ(std::count(ticks[0].begin(), ticks[0].end(), 'M'), (long)before_wait);
}

} // namespace
