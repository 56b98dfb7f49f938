/* The page without a browser: its axis, its text, what a record puts on
 * it, reading recordings, writing the file, and pitpage. */
#include <fstream>
#include <gtest/gtest.h>
#include <set>

#include "axis.h"
#include "captions.h"
#include "fixture.h"
#include "html.h"
#include "page.h"
#include "process.h"
#include "recording.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using Folder = TempFolder;

/* Files in dir whose names begin with `name` but are not it: a write's leftovers. */
std::vector<std::string> beside(const fs::path &dir, const std::string &name)
{
	std::vector<std::string> left;
	for (const auto &e : fs::directory_iterator(dir)) {
		std::string n = e.path().filename().string();
		// A prefix test: beside index.html, a file index.html.x would be listed but index.png
		// would not.
		if (n != name && n.compare(0, name.size(), name) == 0)
			left.push_back(n);
	}
	return left;
}

/* The SVG element with this id, as text. */
std::string element(const std::string &html, const std::string &id)
{
	size_t at = html.find("id=\"" + id + "\"");
	// If the id is not found, at is npos and so is end; the next line then gives an empty string
	// instead of calling substr with a bad start.
	size_t end = html.find("</svg>", at);
	return at == std::string::npos ? "" : html.substr(at, end - at);
}

// Only the wait between 3000 and 4003000 µs may be compressed. The 3 ms and 2 ms around it share
// the width that is left, 900 less a.squeezed, in the ratio 3 to 2.
TEST(PageAxis, ZoomsBothEndsAndSqueezesTheWait)
{
	/* 3 ms of start-up, a 4 s wait, 2 ms to the exit */
	page::Axis a = page::Axis::make(100, 900, 0, 3000, 4003000, 4005000);
	ASSERT_GT(a.squeezed, 0);
	EXPECT_DOUBLE_EQ(a.x(0), 100);
	EXPECT_NEAR(a.right(), 1000, 1e-9);
	/* both zoomed parts on one scale: 3 ms is 1.5 times as wide as 2 ms */
	EXPECT_NEAR(a.x(3000) - a.x(0), 1.5 * (a.x(4005000) - a.x(4003000)), 1e-6);
	EXPECT_NEAR(a.x(4003000) - a.x(3000), a.squeezed, 1e-9);
	double last = -1;
	// The points sit 1 µs either side of both joints, where an error in the piecewise scale would
	// show as a step back or a wrong inverse. last starts left of the axis, so the first point
	// passes as well.
	for (double us : {0.0, 500.0, 2999.0, 3001.0, 2e6, 4002999.0, 4003001.0, 4005000.0}) {
		EXPECT_GT(a.x(us), last) << us;
		last = a.x(us);
		EXPECT_NEAR(a.us_at(a.x(us)), us, 1e-3) << us;
	}
	EXPECT_TRUE(a.in_squeezed(2e6));
	EXPECT_FALSE(a.in_squeezed(1000));
}

TEST(PageAxis, AShortWaitKeepsOnePlainScale)
{
	// The wait is 2 ms out of 8, too little to squeeze, so the scale stays at 0.125 px a µs
	// throughout and 4000 µs lands on 500.
	page::Axis a = page::Axis::make(0, 1000, 0, 3000, 5000, 8000);
	EXPECT_EQ(a.squeezed, 0);
	EXPECT_NEAR(a.x(4000), 500, 1e-9);
	EXPECT_NEAR(a.x(8000), 1000, 1e-9);
}

TEST(PageAxis, TicksAtARoundStepFarEnoughApart)
{
	page::Axis a = page::Axis::make(0, 1000, 0, 4000, 4000, 4000); /* 0.25 px a µs */
	// The last argument is the least gap in pixels. A step of 100 µs would be only 25 px here, so
	// the ticks have to go up to 200.
	std::vector<double> t = a.ticks(0, 4000, 48);
	ASSERT_GE(t.size(), 2u);
	EXPECT_EQ(t[1] - t[0], 200); /* 50 px: the least round step over 48 px */
	EXPECT_EQ(t.front(), 0);
	EXPECT_LE(t.back(), 4000);
}

TEST(PageText, EscapesMarkupAndShowsControlCharacters)
{
	// A backslash in the input is doubled so that a literal \r in a program's text cannot be
	// mistaken for a carriage return shown as \r. Bytes of UTF-8 letters pass through unchanged,
	// while control bytes without a short form become \x and two capital hex digits.
	struct {
		const char *in, *out;
	} table[] = {
	    {"a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;"},
	    {"0: 110100\r\n", "0: 110100\\r\\n"},
	    {"\t\x01\x1b[2J\x7f", "\\t\\x01\\x1B[2J\\x7F"},
	    {"C:\\DOS", "C:\\\\DOS"},
	    {"Слово", "Слово"},
	};
	for (auto t : table)
		EXPECT_EQ(page::esc(t.in), t.out) << t.in;
}

/* Each of the verifier's figures has a caption of its own, in words. */
TEST(PageCaptions, EveryFigureHasItsOwn)
{
	std::set<std::string> seen;
	// Walks the enum from 0 up to its end marker, so a figure added before the marker is checked
	// without touching this test. The figures must stay numbered without gaps.
	for (int i = 0; i < (int)verify::Fig::end_of_figs; i++) {
		const std::string key = verify::fig_key((verify::Fig)i);
		const std::string caption = page::figure_caption(key);
		// The caption can be asked for by key or by enum value; both ways must agree, or a record
		// read from JSON would be captioned differently.
		EXPECT_EQ(caption, page::figure_caption((verify::Fig)i))
		    << key << ": not by its key";
		EXPECT_FALSE(caption.empty()) << key;
		EXPECT_EQ(caption.find('_'), std::string::npos) << key;
		// insert reports false in second when the caption is already in the set, which is how two
		// figures sharing one caption are caught.
		EXPECT_TRUE(seen.insert(caption).second) << key << ": " << caption << " twice";
	}
	// An unknown key is not refused: it is shown with its underscores turned into spaces.
	EXPECT_EQ(page::figure_caption("no_such_figure"), "no such figure");
}

TEST_F(Folder, EachCaseHasItsSectionTimelineAndSound)
{
	json r = pagetest::load_fixture("accepted", dir);
	std::string html = page::render_page(r, dir);

	for (const json &c : r["cases"]) {
		std::string name = c["name"];
		SCOPED_TRACE(name);
		EXPECT_NE(html.find("<section class=\"case holds\" id=\"case-" + name + "\""),
			  std::string::npos);
		// Later searches look in this case's own SVG, so a label drawn only for another case
		// cannot satisfy them.
		std::string svg = element(html, "timeline-" + name);
		ASSERT_FALSE(svg.empty());
		// load_fixture leaves wav null for a case without a recording. Otherwise the file is
		// NAME/speaker.wav under dir, and the page must link it by that relative path, since
		// render_page is given dir as the page's folder.
		if (c["wav"].is_string()) {
			EXPECT_NE(svg.find("speaker (recording)"), std::string::npos);
			EXPECT_NE(html.find("<audio id=\"audio-" + name +
					    "\" controls preload=\"metadata\" src=\"" + name +
					    "/speaker.wav\">"),
				  std::string::npos);
		}
		if (c["events"].empty())
			continue;
		/* the lanes, labelled in words from the events */
		for (const char *lane : {"commands to port 0x43", "port B (0x61)",
					 "standard output (INT 21h AH=40h)", "polls of counter 0"})
			EXPECT_NE(svg.find(lane), std::string::npos) << lane;
		// The > and < belong to the search: the label has to be the whole text between two tags,
		// not part of a longer one.
		EXPECT_NE(svg.find(">counter 2: low then high byte, mode 3<"), std::string::npos);
		EXPECT_NE(svg.find(">read-back: status of counter 0<"), std::string::npos);
		EXPECT_NE(svg.find("Слово состояния канала 2: "), std::string::npos);
		EXPECT_NE(svg.find(" ms squeezed</text>"), std::string::npos);
	}
}

TEST_F(Folder, FileCaseDrawsItsReportAfterTheToneOff)
{
	json r = pagetest::load_fixture("accepted", dir);
	std::string svg = element(page::render_page(r, dir), "timeline-file");
	/* the moments' labels come in time order; in the file case the report
	 * reaches DOS at the exit, after the speaker is off */
	size_t off = svg.find(">tone off<"), done = svg.find(">report done<");
	// Both labels must be found before they are compared: npos is the largest size_t, so a missing
	// "report done" would pass the order check.
	ASSERT_NE(off, std::string::npos);
	ASSERT_NE(done, std::string::npos);
	EXPECT_LT(off, done);
}

TEST_F(Folder, RejectedProgramsPageNamesItsFaults)
{
	json r = pagetest::load_fixture("rejected", dir);
	std::string html = page::render_page(r, dir);

	EXPECT_NE(html.find("<title>MODE3.COM: FAILS</title>"), std::string::npos);
	// Counting guards against an empty loop: were the fixture to lose its faults, the checks
	// inside would never run and the test would still pass.
	int faults = 0;
	for (const json &c : r["cases"])
		for (const json &f : c["faults"]) {
			faults++;
			EXPECT_NE(html.find(page::esc(f["text"].get<std::string>()) + " <code>" +
					    f["code"].get<std::string>() + "</code>"),
				  std::string::npos)
			    << f["text"];
		}
	EXPECT_EQ(faults, 2);
	EXPECT_NE(html.find("<section class=\"case fails\" id=\"case-counter0-mode3\""),
		  std::string::npos);
	EXPECT_NE(html.find("run again in case the host stalled it"), std::string::npos);
}

// Besides looking for tags and CSS that load things, the last loop steps back 4 characters from
// each "://" and compares the 26 characters of the SVG namespace. An https address fails too, as
// the text there would begin with "ttps".
TEST_F(Folder, PageFetchesNothing)
{
	std::string html = page::render_page(pagetest::load_fixture("accepted", dir), dir);
	EXPECT_EQ(html.find("<script"), std::string::npos);
	EXPECT_EQ(html.find("<link"), std::string::npos);
	EXPECT_EQ(html.find("@import"), std::string::npos);
	EXPECT_EQ(html.find("url("), std::string::npos);
	EXPECT_NE(html.find("Content-Security-Policy\" content=\"default-src 'none';"),
		  std::string::npos);
	/* the only address anywhere is SVG's namespace, which is never fetched */
	for (size_t at = html.find("://"); at != std::string::npos; at = html.find("://", at + 1))
		EXPECT_EQ(html.compare(at - 4, 26, "http://www.w3.org/2000/svg"), 0)
		    << html.substr(at - 4, 40);
}

TEST_F(Folder, RecordsOfTheWrongShapeStillGiveAPage)
{
	// The shapes go from no cases at all, through list items that are not objects, to a case whose
	// members have the wrong types and whose recording does not exist. None carries a schema:
	// render_page draws them anyway, and it is write_page that refuses a wrong one.
	for (const json &r :
	     {json::object(), json::array(), json{{"cases", {1, "x", json::object()}}},
	      json{{"cases",
		    {{{"name", "<b>"},
		      {"events", 5},
		      {"marks", "none"},
		      {"figures", {{"tone_hz", "many"}}},
		      {"wav", dir / "none.wav"}}}}}}) {
		SCOPED_TRACE(r.dump());
		std::string html = page::render_page(r, dir);
		EXPECT_NE(html.find("</html>"), std::string::npos);
		// The last record's name is markup, so finding it raw would mean that a name reached the
		// page unescaped.
		EXPECT_EQ(html.find("<b>"), std::string::npos);
	}
}

// Success must leave the full page and no partly written neighbour. Failure must leave nothing: no
// page, and no folder created to hold it.
TEST_F(Folder, WritesThePageWholeOrNotAtAll)
{
	json r = pagetest::load_fixture("rejected", dir);
	std::string error;
	ASSERT_TRUE(write_page(r, dir / "index.html", error)) << error;
	EXPECT_GT(fs::file_size(dir / "index.html"), 10000u);
	EXPECT_TRUE(beside(dir, "index.html").empty())
	    << testing::PrintToString(beside(dir, "index.html"));

	// The parent folder does not exist; write_page has to report the path rather than make the
	// folder.
	EXPECT_FALSE(write_page(r, dir / "missing" / "index.html", error));
	EXPECT_NE(error.find("missing"), std::string::npos) << error;
	EXPECT_FALSE(fs::exists(dir / "missing"));

	/* a record of another schema is not drawn as if it were this one's */
	r["schema"] = 2;
	EXPECT_FALSE(write_page(r, dir / "other.html", error));
	EXPECT_NE(error.find("schema 2"), std::string::npos) << error;
	EXPECT_FALSE(fs::exists(dir / "other.html"));
}

TEST_F(Folder, ReadsARecordingCutShort)
{
	// With the sizes in the header left 0, the reader has to get the length from the file itself:
	// 441 samples of silence and 22050 of tone make 510 ms.
	pagetest::write_square_wav(dir / "a.wav", 882, 500, 10, true);
	page::Recording r = page::read_recording(dir / "a.wav");
	ASSERT_TRUE(r.read) << r.error;
	EXPECT_EQ(r.rate, 44100);
	EXPECT_NEAR(r.ms(), 510, 0.1);
	EXPECT_NEAR(r.onset_ms, 10, 0.05);
	EXPECT_NEAR(r.tone_hz, 882, 1);
	int lo, hi;
	// 0 to 9 ms ends before the onset at 10 ms, so lowest and highest are both 0. The 10 ms from
	// 100 on hold almost nine cycles and so reach both levels, and 600 ms lies past the end, where
	// range gives false.
	ASSERT_TRUE(r.range(0, 9, lo, hi));
	EXPECT_EQ(lo, 0);
	EXPECT_EQ(hi, 0);
	ASSERT_TRUE(r.range(100, 110, lo, hi));
	EXPECT_EQ(lo, -12000);
	EXPECT_EQ(hi, 12000);
	EXPECT_FALSE(r.range(600, 700, lo, hi));

	// The unnamed stream is closed at the end of this statement, so the text is on disk before the
	// reader opens the file.
	std::ofstream(dir / "b.wav") << "not a recording";
	page::Recording b = page::read_recording(dir / "b.wav");
	EXPECT_FALSE(b.read);
	EXPECT_FALSE(b.error.empty());
}

/* pitpage's exit status and what it writes. */
TEST_F(Folder, PitpageWritesThePageOrSaysWhyNot)
{
	// The record's page is set to index.html in dir, but load_fixture does not write that file, so
	// finding it later shows that pitpage did.
	json r = pagetest::load_fixture("accepted", dir);
	std::ofstream(dir / "record.json") << r.dump();
	std::ofstream(dir / "bad.json") << "{ not json";
	std::ofstream(dir / "cut.json") << "{\"schema\": 1,\n \"cases\": [";
	std::ofstream(dir / "bytes.json") << "{\"schema\": 1,\n \"cases\": \xff}";
	std::ofstream(dir / "blank.json") << " \n";
	fs::create_directories(dir / "folder.json");
	/* JSON, but no record this reader can take */
	const struct {
		const char *file, *text;
	} not_records[] = {{"empty.json", "{}"},
			   {"list.json", "[]"},
			   {"schema2.json", R"({"schema":2,"cases":[]})"},
			   {"schema_text.json", R"({"schema":"1","cases":[{}]})"},
			   {"no_cases.json", R"({"schema":1})"},
			   {"zero_cases.json", R"({"schema":1,"cases":[]})"}};
	for (auto n : not_records)
		std::ofstream(dir / n.file) << n.text;
	// Puts the program's path in front of the arguments and returns the exit status; what it
	// printed is read back from pitpage.log.
	auto run = [&](std::vector<std::string> args) {
		args.insert(args.begin(), PITPAGE);
		return emu::run_process(args, {}, dir / "pitpage.log", 30).exit_status;
	};
	// Each row holds the arguments, the exit status, a text the log must contain and the file that
	// must then exist, if one is named. Positions count from 1: in "{ not json" the n could begin
	// null, so the o in column 4 is the first wrong character.
	struct {
		std::vector<std::string> args;
		int status;
		const char *says, *writes;
	} table[] = {
	    {{"--help"}, 0, "timeline picture", ""},
	    {{}, 2, "RECORD is required", ""},
	    {{(dir / "none.json").string()}, 2, "none.json cannot be read: No such file", ""},
	    {{(dir / "bad.json").string()}, 2, "is not JSON: at line 1, column 4 it holds 'o'", ""},
	    /* what is wrong with the file, in words, not the library's */
	    {{(dir / "cut.json").string()}, 2, "is not JSON: it ends in the middle of a value", ""},
	    {{(dir / "bytes.json").string()}, 2, "at line 2, column 11 it holds byte 0xFF", ""},
	    {{(dir / "blank.json").string()}, 2, "blank.json is empty", ""},
	    {{(dir / "folder.json").string()}, 2, "folder.json is a folder", ""},
	    {{(dir / "empty.json").string()}, 2, "no \"schema\"", ""},
	    {{(dir / "list.json").string()}, 2, "not a JSON object", ""},
	    {{(dir / "schema2.json").string()},
	     2,
	     "a record of schema 2; this reader takes schema 1",
	     ""},
	    {{(dir / "schema_text.json").string()}, 2, "a record of schema \"1\"", ""},
	    {{(dir / "no_cases.json").string()}, 2, "no list of \"cases\"", ""},
	    {{(dir / "zero_cases.json").string()}, 2, "a record of no cases", ""},
	    {{(dir / "record.json").string(), "-o", (dir / "other.html").string()},
	     0,
	     "other.html",
	     "other.html"},
	    /* without -o: the record's "page" */
	    {{(dir / "record.json").string()}, 0, "index.html", "index.html"},
	};
	for (auto &t : table) {
		SCOPED_TRACE(testing::PrintToString(t.args));
		EXPECT_EQ(run(t.args), t.status);
		std::string log = emu::slurp(dir / "pitpage.log");
		EXPECT_NE(log.find(t.says), std::string::npos) << log;
		// These are marks of the JSON and C++ libraries' own error texts; a user should get
		// pitpage's wording instead.
		for (const char *inside : {"json.exception", "basic_filebuf", "parse_error"})
			EXPECT_EQ(log.find(inside), std::string::npos) << log;
		if (*t.writes) {
			EXPECT_TRUE(fs::exists(dir / t.writes));
		}
	}
	EXPECT_TRUE(beside(dir, "index.html").empty())
	    << testing::PrintToString(beside(dir, "index.html"));
}

} // namespace
