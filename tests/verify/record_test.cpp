/* The record's JSON: its fields, their types, and a write that fails. */
#include <fstream>
#include <gtest/gtest.h>

#include "../temp_folder.h"
#include "record.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One hand-filled record feeds all the tests here, which turn it into JSON and check it field by
// field, or write it to a file and look at what is left there. Its first case is a QEMU run with
// events, figures and two attempts; its second is a DOSBox run with a fault and no events, so one
// record covers both shapes. The tests reach these by index, so the order of the cases and of the
// events must stay. Each call builds a fresh record, which the size tests then enlarge.
verify::Record made_up_record()
{
	verify::Record record;
	record.program = "/abs/P.COM";
	record.program_bytes = 1109;
	record.workdir = "/abs/P.verify/RUN";
	record.page = "/abs/P.verify/RUN/index.html";
	record.seconds = 9.5;

	verify::CaseResult q;
	q.name = "console";
	q.emulator = verify::Emulator::qemu;
	q.setting = "as the BIOS left it";
	q.ran = true;
	q.exit_status = 0;
	// Bytes 0x91 and 0xAB are letters in code page 866 but not valid UTF-8, so they show that
	// output survives as hex.
	q.output = std::string("\x91\xAB\r\n", 4);
	q.status = {52, 0, 54};
	// One whole value and one with a fraction: the JSON must give 2 as an integer and 4000.008 as
	// a float.
	q.figures = {{verify::Fig::counter0_mode, 2}, {verify::Fig::wait_ms, 4000.008}};
	q.wav = "/abs/P.verify/RUN/console/speaker.wav";
	q.dir = "/abs/P.verify/RUN/console";
	q.attempts = {{4.3, verify::Verdict::could_not_judge, "the host stalled QEMU"},
		      {4.2, verify::Verdict::holds, ""}};
	q.seconds = 8.5;
	q.marks.tone_on_us = 1520;
	verify::Event port;
	port.us = 1520;
	port.kind = verify::EventKind::port;
	port.port = 0x43;
	port.value = 0xB6;
	port.write = true;
	port.meaning = "counter 2: low then high byte, mode 3";
	verify::Event dos;
	dos.us = 2000;
	dos.us_end = 2100;
	dos.kind = verify::EventKind::dos;
	dos.ah = 0x40;
	dos.bytes = std::string("\x91\xAB\r\n", 4);
	dos.meaning = "INT 21h AH=40h: 4 bytes";
	q.events = {port, dos};
	q.polls.count = 3;
	q.polls.buckets = {2, 1};

	verify::CaseResult d;
	d.name = "dosbox";
	d.emulator = verify::Emulator::dosbox;
	d.ran = true;
	// This one fault decides the whole record: the first case holds, yet the verdict is "fails"
	// and the exit code 1.
	d.faults = {{verify::FaultCode::run_length, "too long"}};
	d.attempts = {{6.1, verify::Verdict::fails, ""}};
	record.cases = {q, d};
	return record;
}

TEST(RecordJson, TopLevelFieldsAndTheirTypes)
{
	// Going through text and back checks what a reader of the file would get, and dump() throws if
	// a string is not valid UTF-8.
	json j = json::parse(verify::record_json(made_up_record()).dump());
	EXPECT_EQ(j["schema"], verify::record_schema);
	EXPECT_TRUE(j["schema"].is_number_integer());
	EXPECT_EQ(j["tool"], "pitverify");
	EXPECT_EQ(j["program"], "/abs/P.COM");
	EXPECT_TRUE(j["program_bytes"].is_number_integer());
	EXPECT_EQ(j["page"], "/abs/P.verify/RUN/index.html");
	EXPECT_EQ(j["verdict"], "fails"); /* the DOSBox case failed */
	EXPECT_EQ(j["exit_code"], 1);
	ASSERT_EQ(j["cases"].size(), 2u);
}

TEST(RecordJson, ACaseKeepsItsAttemptsFiguresAndSetting)
{
	// The case is copied out, since the parsed document is a temporary that is gone after this
	// line; a reference would dangle.
	json c = json::parse(verify::record_json(made_up_record()).dump())["cases"][0];
	EXPECT_EQ(c["verdict"], "holds");
	/* the PC's speed is part of the case */
	EXPECT_NE(c["pc"].get<std::string>().find("-icount shift=8"), std::string::npos) << c["pc"];
	EXPECT_EQ(c["stdout"], "console");
	EXPECT_NE(c["counter0"].get<std::string>().find("mode 2"), std::string::npos);
	EXPECT_EQ(c["output_hex"], "91AB0D0A");
	EXPECT_EQ(c["status"], json({52, 0, 54}));
	EXPECT_TRUE(c["figures"][0]["value"].is_number_integer()) << c["figures"][0];
	EXPECT_TRUE(c["figures"][1]["value"].is_number_float()) << c["figures"][1];
	ASSERT_EQ(c["attempts"].size(), 2u);
	EXPECT_EQ(c["attempts"][0]["outcome"], "could_not_judge");
	EXPECT_EQ(c["attempts"][0]["reason"], "the host stalled QEMU");
	EXPECT_EQ(c["attempts"][1]["reason"], "");
	EXPECT_DOUBLE_EQ(c["seconds"].get<double>(), 8.5);
}

TEST(RecordJson, EventsPortsAndDosCallsInTheirShapes)
{
	json c = json::parse(verify::record_json(made_up_record()).dump())["cases"][0];
	json port = c["events"][0], dos = c["events"][1];
	// JSON has no hex numbers, so 0x43 comes out as 67 and 0xB6 as 182.
	EXPECT_EQ(port["port"], 67);
	EXPECT_EQ(port["value"], 182);
	EXPECT_EQ(port["write"], true);
	// A port access leaves the key out altogether, rather than giving an empty string.
	EXPECT_FALSE(port.contains("bytes_hex"));
	EXPECT_EQ(dos["ah"], 64);
	EXPECT_EQ(dos["us_end"], 2100);
	EXPECT_EQ(dos["bytes_hex"], "91AB0D0A");
	EXPECT_EQ(dos["text"], "Сл\r\n"); /* code page 866, line end kept */
	EXPECT_EQ(c["marks"]["tone_on_us"], 1520);
	EXPECT_EQ(c["polls"]["buckets"], json({2, 1}));
}

TEST(RecordJson, ARunWithoutAPortTraceHasNoMarks)
{
	json c = json::parse(verify::record_json(made_up_record()).dump())["cases"][1];
	EXPECT_EQ(c["emulator"], "DOSBox");
	EXPECT_TRUE(c["wav"].is_null());
	EXPECT_TRUE(c["events"].empty());
	// A mark that was not reached is -1, because 0 would read as a time.
	for (const char *m : {"start_us", "tone_on_us", "report_end_us", "tone_off_us", "exit_us"})
		EXPECT_EQ(c["marks"][m], -1) << m;
	EXPECT_EQ(c["polls"]["count"], 0);
	EXPECT_EQ(c["faults"][0]["code"], "run_length");
}

// GoogleTest wants one fixture class per suite, so the tests that need a folder cannot be in
// RecordJson.
class WriteRecord : public InTempDir<testing::Test>
{
};

/* A program that writes without end: the record keeps the start of it,
 * and says how much there was. */
TEST(RecordJson, EndlessOutputIsKeptByItsStart)
{
	verify::Record record = made_up_record();
	verify::CaseResult &c = record.cases[0];
	// With its line end a line is 1002 bytes, so the output comes to 1,002,000 bytes; `lines`
	// holds the same text without the line ends.
	const std::string line = std::string(1000, 'x') + "\r\n";
	c.lines.assign(1000, std::string(1000, 'x'));
	c.output.clear();
	for (int i = 0; i < 1000; i++)
		c.output += line;
	verify::Event write;
	write.us = 2000;
	write.kind = verify::EventKind::dos;
	write.ah = 0x40;
	write.bytes = c.output;
	// Added last, so that back() finds it below.
	c.events.push_back(write);

	const json j = verify::record_json(record)["cases"][0];
	EXPECT_EQ(j["lines"].size(), 200u);
	EXPECT_EQ(j["lines_left_out"], 800);
	for (const json &l : j["lines"])
		EXPECT_LE(l.get<std::string>().size(), 203u);
	EXPECT_EQ(j["output_bytes"], c.output.size());
	// Two digits a byte: 65536 bytes are kept of the 1,002,000, while output_bytes still gives the
	// full size.
	EXPECT_EQ(j["output_hex"].get<std::string>().size(), 2u * 65536);
	const json &e = j["events"].back();
	EXPECT_EQ(e["bytes"], c.output.size());
	EXPECT_EQ(e["bytes_hex"].get<std::string>().size(), 2u * 512);
	// The kept hex is 131,072 characters and the lines at most 200 times 203, or 40,600; uncut,
	// the output's hex alone would be 2,004,000.
	EXPECT_LT(verify::record_json(record).dump().size(), 300000u);
}

/* As many writes as a case lists, each of a full 512 bytes: they share
 * the record's 64 KiB of written bytes, and each still gives its size. */
TEST(RecordJson, ManyLongWritesShareTheirBytes)
{
	verify::Record record = made_up_record();
	verify::CaseResult &c = record.cases[0];
	verify::Event write;
	write.kind = verify::EventKind::dos;
	write.ah = 0x40;
	write.bytes = std::string(512, '\x01');
	// These writes hold 2000 times 512, or 1,024,000 bytes, far over what the record keeps.
	c.events.assign(2000, write);

	const json j = verify::record_json(record)["cases"][0];
	size_t kept = 0;
	for (const json &e : j["events"]) {
		// As `j` is const, operator[] cannot add a missing key: each event must have both fields,
		// even when none of its bytes are kept.
		EXPECT_EQ(e["bytes"], 512);
		kept += e["bytes_hex"].get<std::string>().size() / 2;
	}
	// The limit is used up exactly: 65536 bytes are 128 full writes' worth, so the first write is
	// whole and the last has an empty string.
	EXPECT_EQ(kept, 65536u);
	EXPECT_EQ(j["events"][0]["bytes_hex"].get<std::string>().size(), 2u * 512);
	EXPECT_EQ(j["events"].back()["bytes_hex"], "");
	EXPECT_LT(verify::record_json(record).dump().size(), 1u << 20);
}

TEST_F(WriteRecord, WritesWholeAndReadsBack)
{
	verify::Record record = made_up_record();
	record.program = "/abs/\xff-not-utf8/P.COM"; /* a path's bytes need not be UTF-8 */
	std::string error;
	ASSERT_TRUE(verify::write_record(record, dir / "r.json", error)) << error;
	std::ifstream in(dir / "r.json");
	// parse() throws on text that is not UTF-8, so the 0xFF in the path must have been replaced or
	// escaped by then.
	json j = json::parse(in);
	EXPECT_EQ(j["cases"][0]["name"], "console");
	EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
	    << "a temporary file was left";
}

TEST_F(WriteRecord, AFolderThatIsNotThereFailsAndLeavesNothing)
{
	std::string error;
	// Nothing makes the folder "no", and write_record must not make it either: the empty check
	// below would see it.
	EXPECT_FALSE(verify::write_record(made_up_record(), dir / "no" / "r.json", error));
	EXPECT_NE(error.find("r.json"), std::string::npos) << error;
	EXPECT_TRUE(fs::is_empty(dir));
}

} // namespace
