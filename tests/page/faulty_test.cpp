/* The page of faulty and unusual runs, on records the verifier wrote for
 * small programs (tests/page/programs: one that hangs, one that writes
 * without end, one that exits at once) and for PITDEMO.COM with port B
 * already on, kept trimmed as fixtures (tests/page/fixtures/trim.py). */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "captions.h"
#include "fixture.h"
#include "html.h"
#include "page.h"
#include "picture.h"
#include "svg_text.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using Faulty = TempFolder;
using namespace pagetest;

const json &figure(const json &c, const std::string &key)
{
	for (const json &f : c["figures"])
		if (f["key"] == key)
			return f["value"];
	throw std::runtime_error("no figure " + key);
}

/* The x of the moments' dashed lines, in their order: start, tone on,
 * report done, tone off, exit (those that happened). */
std::vector<double> mark_xs(const std::string &svg)
{
	std::vector<double> xs;
	for (const std::string &l : pieces(svg, "<line class=\"markline\"", "/>"))
		xs.push_back(attr(l, "x1"));
	return xs;
}

/* The polls' bars end where the polls did, not at the end of the last
 * bar's time, which runs past the tone off and the exit. */
TEST_F(Faulty, PollsBarEndsAtTheLastPoll)
{
	const json r = pagetest::load_fixture("portb", dir);
	const json &c = case_named(r, "portb-on");
	ASSERT_EQ(c["polls"]["last_us"], c["marks"]["tone_off_us"]); /* as the fixture has it */
	const std::string svg = svg_of(page::render_page(r, dir), "timeline-portb-on");
	const std::vector<std::string> bars = pieces(svg, "<path class=\"polls\"", "</path>");
	ASSERT_EQ(bars.size(), 1u);
	double right = 0;
	for (const auto &[letter, v] : path_steps(bars[0]))
		if (letter == 'H')
			right = std::max(right, v.at(0));
	const std::vector<double> marks = mark_xs(svg);
	ASSERT_EQ(marks.size(), 5u);
	EXPECT_LE(right, marks[3] + 0.05) << "the polls' bar past the tone off";
	EXPECT_GT(right, marks[3] - 1);
}

/* The polls' lane counts what the figures count, in the same words. */
TEST_F(Faulty, PollsLaneCountsAsTheFiguresDo)
{
	const json r = pagetest::load_fixture("portb", dir);
	const json &c = case_named(r, "portb-on");
	const std::string html = page::render_page(r, dir);
	const long long reads = figure(c, "counter0_reads").get<long long>();
	const std::string caption = page::figure_caption("counter0_reads");
	/* the figure: its caption, then its value */
	EXPECT_NE(html.find("<tr><td>" + page::esc(caption) + "</td><td class=\"n\">" +
			    std::to_string(reads) + "</td>"),
		  std::string::npos);
	/* the lane: the value, then the caption's words */
	const std::string svg = svg_of(html, "timeline-portb-on");
	EXPECT_NE(svg.find(">" + std::to_string(reads) + " " + caption + "</text>"),
		  std::string::npos)
	    << svg.substr(svg.find("polls of counter 0"), 900);
	EXPECT_EQ(svg.find(std::to_string(c["polls"]["count"].get<long long>()) + " reads"),
		  std::string::npos)
	    << "the bytes read counted as reads";
}

/* Port B already on: the program's read shows the bits as they were from
 * the start; the recording, fitted to the tone, is silent after the exit;
 * the page says the recording's length and the PC's both. */
TEST_F(Faulty, PortBOnIsDrawnFromTheStartAndTheToneFitted)
{
	const json r = pagetest::load_fixture("portb", dir);
	const json &c = case_named(r, "portb-on");
	const std::string html = page::render_page(r, dir);
	const std::string svg = svg_of(html, "timeline-portb-on");

	const std::vector<std::string> gate = pieces(svg, "<path class=\"gate\"", "/>");
	ASSERT_EQ(gate.size(), 1u);
	const auto steps = path_steps(gate[0]);
	ASSERT_FALSE(steps.empty());
	EXPECT_EQ(steps.front().first, 'M');
	EXPECT_DOUBLE_EQ(steps.front().second.at(0), page::label_w) << "not from the start";
	double last_level = 0; /* the y of the last step's level */
	for (const auto &[letter, v] : steps)
		if (letter == 'M')
			last_level = v.at(1);
	EXPECT_LT(steps.front().second.at(1), last_level) << "on at the start, off at the end";

	const std::vector<double> marks = mark_xs(svg);
	ASSERT_EQ(marks.size(), 5u);
	const std::vector<std::string> wave = pieces(svg, "<path class=\"wave\"", "/>");
	ASSERT_EQ(wave.size(), 1u);
	size_t before = 0, edges_after = 0;
	const auto cols = path_steps(wave[0]);
	for (size_t i = 0; i + 1 < cols.size(); i += 2) {
		const double x = cols[i].second.at(0), y0 = cols[i].second.at(1),
			     y1 = cols[i + 1].second.at(0);
		if (x > marks[4] + 2)
			edges_after += std::fabs(y1 - y0) > 2;
		before += x < marks[3] && std::fabs(y1 - y0) > 2;
	}
	EXPECT_GT(before, 100u) << "the tone";
	EXPECT_EQ(edges_after, 0u) << "the recording sounds after the exit";

	const std::string said =
	    "measured in the recording: " + page::num(figure(c, "tone_hz").get<double>(), 2) +
	    " Hz for " + page::num(figure(c, "tone_ms").get<double>(), 1) + " ms";
	EXPECT_NE(html.find(said), std::string::npos) << said;
	EXPECT_NE(html.find("the speaker was on for " +
			    page::num(figure(c, "speaker_on_ms").get<double>(), 1) +
			    " ms by the PC's clock"),
		  std::string::npos);
}

/* A hang: the axis spans the run to where it was stopped; nothing said of
 * seconds of silence in a recording that holds none. */
TEST_F(Faulty, AHangsAxisSpansTheRun)
{
	const json r = pagetest::load_fixture("hang", dir);
	const json &c = case_named(r, "console");
	const int64_t stopped = c["faults"][0]["us"];
	ASSERT_GT(stopped, 1000000);
	const std::string html = page::render_page(r, dir);
	const std::string svg = svg_of(html, "timeline-console");
	double last_tick = 0;
	for (const std::string &t :
	     pieces(svg, "<text class=\"small\" text-anchor=\"middle\"", "</text>"))
		last_tick = std::max(last_tick, std::stod(inner(t)));
	EXPECT_GE(last_tick * 1000, stopped * 0.9) << "the axis ends at " << last_tick << " ms";
	EXPECT_LE(last_tick * 1000, stopped * 1.1);
	const std::vector<std::string> stop = pieces(svg, "<g class=\"fault\">", "</g>");
	ASSERT_EQ(stop.size(), 1u) << "the stop, once";
	EXPECT_NE(stop[0].find(">no exit: stopped<"), std::string::npos);
	EXPECT_EQ(html.find("s of silence"), std::string::npos);
	EXPECT_NE(html.find("The speaker never sounded"), std::string::npos);
}

/* DOSBox and Bochs keep no port trace and here no recording: the page
 * draws what the record knows (Bochs's tone, DOSBox's run lengths), says
 * what it does not, and draws no empty speaker lane. */
TEST_F(Faulty, RunsWithoutATraceDrawWhatIsKnown)
{
	const json r = pagetest::load_fixture("portb", dir);
	const std::string html = page::render_page(r, dir);
	const json &bochs = case_named(r, "bochs");
	const std::string b = svg_of(html, "timeline-bochs");
	EXPECT_EQ(b.find("speaker (recording)"), std::string::npos);
	EXPECT_NE(b.find(">a tone of " + page::num(figure(bochs, "tone_hz").get<double>(), 2) +
			 " Hz for " + page::num(figure(bochs, "tone_ms").get<double>(), 1) +
			 " ms<"),
		  std::string::npos)
	    << b;
	EXPECT_NE(b.find("nor when in the run the tone began"), std::string::npos);
	double last_tick = 0;
	for (const std::string &t :
	     pieces(b, "<text class=\"small\" text-anchor=\"middle\"", "</text>"))
		last_tick = std::max(last_tick, std::stod(inner(t)));
	EXPECT_GE(last_tick, figure(bochs, "tone_ms").get<double>() * 0.9) << "not a 0-5 ms axis";

	const json &dosbox = case_named(r, "dosbox");
	const std::string d = svg_of(html, "timeline-dosbox");
	const double base = figure(dosbox, "baseline_s"), longer = figure(dosbox, "run_length_s");
	EXPECT_NE(d.find(">" + page::num(base + longer, 2) + " s in all: " + page::num(longer, 2) +
			 " s longer than the run below<"),
		  std::string::npos)
	    << d;
	EXPECT_NE(d.find("no trace of the ports and no recording of the speaker"),
		  std::string::npos);

	/* a hang on DOSBox: nothing known but how it ended, and no axis */
	const json h = pagetest::load_fixture("hang", dir / "hang");
	const std::string hd = svg_of(page::render_page(h, dir), "timeline-dosbox");
	EXPECT_NE(hd.find("only how it ended"), std::string::npos) << hd;
	EXPECT_EQ(hd.find("class=\"axis\""), std::string::npos);
}

/* A writer without end: where its writes are too close to label each, a
 * tick for each and a summary, which counts them all. */
TEST_F(Faulty, AWriterWithoutEndIsSummedUp)
{
	const json r = pagetest::load_fixture("flood", dir);
	const json &c = case_named(r, "console");
	long long writes = 0, bytes = 0;
	for (const json &e : c["events"])
		if (e["kind"] == "dos" && e["ah"] == 0x40) {
			writes++;
			bytes += e["bytes"].get<long long>();
		}
	ASSERT_GT(writes, 100);
	const std::string svg = svg_of(page::render_page(r, dir), "timeline-console");
	EXPECT_TRUE(pieces(svg, "<g class=\"out\">", "</g>").empty()) << "a pile of labels";
	long long summed_writes = 0, summed_bytes = 0;
	for (const std::string &t : pieces(svg, "<text class=\"summary out\"", "</text>")) {
		long long w = 0, b = 0;
		ASSERT_EQ(std::sscanf(inner(t).c_str(), "%lld writes, %lld bytes", &w, &b), 2) << t;
		summed_writes += w;
		summed_bytes += b;
	}
	EXPECT_EQ(summed_writes, writes);
	EXPECT_EQ(summed_bytes, bytes);

	/* Bochs's case: bytes written but no lines kept; not "nothing written" */
	const json &bochs = case_named(r, "bochs");
	ASSERT_TRUE(bochs["lines"].empty());
	const std::string html = page::render_page(r, dir);
	const std::string section =
	    pieces(html, "<section class=\"case fails\" id=\"case-bochs\"", "</section>").at(0);
	EXPECT_EQ(section.find("Nothing was written."), std::string::npos);
	EXPECT_NE(section.find(std::to_string(bochs["output_bytes"].get<long long>()) +
			       " bytes were written"),
		  std::string::npos);
}

/* On every fixture: each label whole (not cut with "..."), within the
 * picture, and crossed by no other label's leader. */
TEST_F(Faulty, LabelsAreWholeAndUncrossed)
{
	for (const char *name : {"accepted", "rejected", "hang", "flood", "quit", "portb"}) {
		SCOPED_TRACE(name);
		fs::create_directories(dir / name);
		const json r = pagetest::load_fixture(name, dir / name);
		const std::string html = page::render_page(r, dir / name);
		for (const json &c : r["cases"]) {
			SCOPED_TRACE(c["name"].get<std::string>());
			const std::string svg =
			    svg_of(html, "timeline-" + c["name"].get<std::string>());
			struct Box {
				double x0, x1, y0, y1;
			};
			std::vector<Box> texts;
			std::vector<Box> leaders;
			for (const std::string &g : pieces(svg, "<g class=", "</g>")) {
				const std::vector<std::string> t = pieces(g, "<text", "</text>"),
							       l = pieces(g, "<line", "/>");
				if (t.empty() || l.empty())
					continue;
				const std::string text = inner(t[0]);
				EXPECT_FALSE(text.size() > 3 &&
					     text.compare(text.size() - 3, 3, "...") == 0)
				    << "cut: " << g;
				/* a little narrower than the page reckons, to be fair */
				const double w = (double)chars(text) * 5.8, x = attr(t[0], "x"),
					     y = attr(t[0], "y");
				const bool left =
				    t[0].find("text-anchor=\"end\"") != std::string::npos;
				texts.push_back({left ? x - w : x, left ? x : x + w, y - 8, y});
				EXPECT_LE(texts.back().x1, page::picture_width) << g;
				leaders.push_back({attr(l[0], "x1"), attr(l[0], "x1"),
						   attr(l[0], "y2"), attr(l[0], "y1")});
			}
			for (size_t i = 0; i < texts.size(); i++)
				for (size_t j = 0; j < leaders.size(); j++)
					if (i != j) {
						const Box &t = texts[i], &l = leaders[j];
						EXPECT_FALSE(l.x0 > t.x0 + 0.5 &&
							     l.x0 < t.x1 - 0.5 && l.y0 < t.y1 &&
							     l.y1 > t.y0)
						    << "label " << i << " crossed by leader " << j;
					}
		}
	}
}

/* A program that exits at once: one plain scale to its exit, the exit's
 * call labelled whole, and the lanes it left empty named in one line. */
TEST_F(Faulty, AProgramThatExitsAtOnce)
{
	const json r = pagetest::load_fixture("quit", dir);
	const json &c = case_named(r, "console");
	const std::string svg = svg_of(page::render_page(r, dir), "timeline-console");
	EXPECT_EQ(svg.find("class=\"squeezed\""), std::string::npos);
	std::string exit_call;
	for (const json &e : c["events"])
		if (e["kind"] == "dos")
			exit_call = e["meaning"];
	ASSERT_FALSE(exit_call.empty());
	EXPECT_NE(svg.find(">" + page::esc(exit_call) + "</text>"), std::string::npos) << svg;
	const size_t at = svg.find(">nothing in<");
	ASSERT_NE(at, std::string::npos) << svg;
	const std::string none = svg.substr(at, svg.find("</text>", svg.find("<text", at)) - at);
	for (const char *lane : {"commands to port 0x43", "port B (0x61)", "polls of counter 0"}) {
		EXPECT_NE(none.find(lane), std::string::npos) << lane;
		EXPECT_EQ(svg.find(">" + std::string(lane) + "</text>"), std::string::npos) << lane;
	}
}

} // namespace
