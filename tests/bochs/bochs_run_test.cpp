/* Real runs on Bochs: PITDEMO.COM judged, two at once, the same figures
 * twice, hangs, a missing program. */
#include <cstdlib>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>

#include "judge_bochs.h"
#include "standin.h"
#include "temp_folder.h"
#include "verdict.h"

namespace {

namespace fs = std::filesystem;

/* Real runs on Bochs, each in a folder of its own under the test's. */
class BochsRuns : public TempFolder
{
protected:
	fs::path sub(const std::string &name)
	{
		fs::create_directories(dir / name);
		return dir / name;
	}
	/* two runs of com at once, in folders a and b */
	std::vector<emu::BochsRun> two_at_once(const fs::path &com)
	{
		auto one = [this, com](const std::string &name) {
			emu::BochsOptions o;
			o.workdir = sub(name);
			return emu::run_bochs(com, o);
		};
		auto a = std::async(std::launch::async, one, "a");
		auto b = std::async(std::launch::async, one, "b");
		return {a.get(), b.get()};
	}
};

TEST_F(BochsRuns, PitdemoHoldsOnBochs)
{
	verify::CaseResult r = verify::bochs_case(PITDEMO_COM, sub("pitdemo"), 60);
	ASSERT_TRUE(r.ran);
	EXPECT_EQ(r.name, "bochs");
	EXPECT_EQ(r.wav, "") << "Bochs's recording would follow the host's time";

	for (const verify::Fault &f : r.faults)
		ADD_FAILURE() << f.code << ": " << f.text;
	EXPECT_TRUE(r.ok());
	const verify::Figure *hz = r.figure(verify::Fig::tone_hz),
			     *ms = r.figure(verify::Fig::tone_ms);
	ASSERT_TRUE(hz && ms);
	std::printf("Bochs: %.1f s of the host's time, tone %.2f Hz for %.3f ms by Bochs's clock, "
		    "status 0x%02X 0x%02X 0x%02X\n",
		    r.seconds, hz->value, ms->value, r.status[0], r.status[1], r.status[2]);
}

TEST_F(BochsRuns, LinesEndingInLfAloneAreRejected)
{
	verify::CaseResult r = verify::bochs_case(LFNOCR_COM, sub("lfnocr"), 60);
	ASSERT_TRUE(r.ran);
	EXPECT_FALSE(r.ok());
	EXPECT_TRUE(r.has(verify::FaultCode::output));
	EXPECT_FALSE(r.has(verify::FaultCode::tone_frequency)) << "the sound is as PITDEMO.COM's";
	EXPECT_FALSE(r.has(verify::FaultCode::exit_status));
}

TEST_F(BochsRuns, TwoAtOnceDoNotClashAndTellTheReturnCode)
{
	for (const emu::BochsRun &run : two_at_once(EXIT3_COM)) {
		ASSERT_TRUE(run.ran) << run.error;
		EXPECT_EQ(run.exit_status, 3);
		EXPECT_EQ(run.console, "");
	}
}

/* On Bochs's own clock a program's run is the same every time, to the
 * instruction, also two at once on a busy host. */
TEST_F(BochsRuns, TheSameProgramTwiceGivesTheSameFigures)
{
	std::vector<emu::BochsRun> runs = two_at_once(PITDEMO_COM);
	const emu::BochsRun &x = runs[0], &y = runs[1];
	ASSERT_TRUE(x.ran) << x.error;
	ASSERT_TRUE(y.ran) << y.error;
	EXPECT_GE(x.program_ms, 4000);
	EXPECT_EQ(x.program_ms, y.program_ms);
	EXPECT_EQ(x.console, y.console);
	ASSERT_EQ(x.speaker.tones.size(), 1u);
	ASSERT_EQ(y.speaker.tones.size(), 1u);
	EXPECT_EQ(x.speaker.tones[0].start_ms, y.speaker.tones[0].start_ms);
	EXPECT_EQ(x.speaker.tones[0].ms, y.speaker.tones[0].ms);
	EXPECT_EQ(x.speaker.tones[0].hz, y.speaker.tones[0].hz);
	std::printf("twice: %.5f ms, tone %.2f Hz for %.5f ms from %.5f ms\n", x.program_ms,
		    x.speaker.tones[0].hz, x.speaker.tones[0].ms, x.speaker.tones[0].start_ms);
}

/* Every size the tools take loads, also past the 64 KiB a floppy's DMA
 * may cross in one sector: PITDEMO.COM padded with zeros runs as it is. */
TEST_F(BochsRuns, ProgramsOfEverySizeTheToolsTakeLoad)
{
	std::ifstream in(PITDEMO_COM, std::ios::binary);
	const std::string com((std::istreambuf_iterator<char>(in)), {});
	std::vector<std::future<emu::BochsRun>> runs;
	const size_t sizes[] = {65024, 65025, emu::max_com_bytes};
	for (size_t n : sizes) {
		fs::path padded = sub(std::to_string(n)) / "PADDED.COM";
		std::ofstream(padded, std::ios::binary) << com << std::string(n - com.size(), '\0');
		runs.push_back(std::async(std::launch::async, [padded] {
			emu::BochsOptions o;
			o.workdir = padded.parent_path();
			return emu::run_bochs(padded, o);
		}));
	}
	for (size_t i = 0; i < runs.size(); i++) {
		emu::BochsRun run = runs[i].get();
		SCOPED_TRACE(sizes[i]);
		ASSERT_TRUE(run.ran) << run.error;
		EXPECT_EQ(run.exit_status, 0);
		EXPECT_NE(run.console.find(verify::line_head(2)), std::string::npos) << run.console;
	}
}

/* A program that never ends is at fault on Bochs as on QEMU and DOSBox:
 * stopped by Bochs's clock, or at once where that clock stops for good. */
TEST_F(BochsRuns, AHangIsTheProgramsFault)
{
	const struct {
		const char *name, *bytes, *says;
	} hangs[] = {
	    {"JMP", "\xeb\xfe", "the program did not exit within 3 s of the PC's time"}, /* JMP $ */
	    {"CLIHLT", "\xfa\xf4", "halted the CPU with interrupts off"}, /* CLI; HLT */
	};
	for (const auto &h : hangs) {
		SCOPED_TRACE(h.name);
		fs::path hang = sub(h.name) / "HANG.COM";
		std::ofstream(hang, std::ios::binary) << h.bytes;
		verify::CaseResult r = verify::bochs_case(hang, hang.parent_path(), 3);
		EXPECT_EQ(verify::attempt_verdict(r, !r.ran), verify::Verdict::fails);
		ASSERT_FALSE(r.faults.empty());
		/* not by the host's backstop, which says "of the host's time" */
		EXPECT_NE(r.faults[0].text.find(h.says), std::string::npos) << r.faults[0].text;
		EXPECT_EQ(r.faults[0].text.find("host"), std::string::npos) << r.faults[0].text;
	}
}

/* The stand-in's own stops, told on Bochs by where the CPU halts: a
 * program that writes without end (1000 bytes a call), one that meets
 * an invalid instruction (UD2) and one that calls DOS without end. */
TEST_F(BochsRuns, TheStandInsStopsAreTheProgramsFaults)
{
	using namespace std::string_literals;
	const struct {
		const char *name;
		std::string bytes;
		verify::FaultCode code;
	} stops[] = {
	    {"WRITES", "\xb4\x40\xbb\x01\x00\xb9\xe8\x03\xba\x00\x00\xcd\x21\xeb\xf1"s,
	     verify::FaultCode::writes_without_end},
	    {"UD2", "\x0f\x0b"s, verify::FaultCode::cpu_fault},
	    /* MOV AH,30h; INT 21h; JMP back: DOS's version, for ever */
	    {"DOSLOOP", "\xb4\x30\xcd\x21\xeb\xfa"s, verify::FaultCode::dos_calls_without_end},
	};
	for (const auto &s : stops) {
		SCOPED_TRACE(s.name);
		fs::path com = sub(s.name) / "STOP.COM";
		std::ofstream(com, std::ios::binary) << s.bytes;
		verify::CaseResult r = verify::bochs_case(com, com.parent_path(), 3);
		EXPECT_EQ(verify::attempt_verdict(r, !r.ran), verify::Verdict::fails);
		ASSERT_EQ(r.faults.size(), 1u);
		EXPECT_EQ(r.faults[0].code, s.code) << r.faults[0].text;
		EXPECT_LE(r.output.size(), (size_t)WRITES_LIMIT);
	}
}

/* Bochs's log keeps what is read from it: a program that reads past
 * its segment's end over and over (MOV BX,FFFFh; MOV AX,[BX]: Bochs's
 * CPU faults each time and would log each) leaves a small log. */
TEST_F(BochsRuns, TheLogKeepsOnlyWhatIsReadFromIt)
{
	fs::path com = sub("beyond") / "BEYOND.COM";
	std::ofstream(com, std::ios::binary) << "\xbb\xff\xff\x8b\x07";
	verify::CaseResult r = verify::bochs_case(com, com.parent_path(), 3);
	ASSERT_TRUE(r.has(verify::FaultCode::run));
	EXPECT_LT(fs::file_size(com.parent_path() / "bochs.log"), 64u * 1024);
}

TEST_F(BochsRuns, AMissingProgramIsToldAsSuch)
{
	emu::BochsOptions o;
	o.workdir = dir;
	emu::BochsRun run = emu::run_bochs(dir / "NONE.COM", o);
	EXPECT_FALSE(run.ran);
	EXPECT_NE(run.error.find("NONE.COM"), std::string::npos) << run.error;
}

/* Where user namespaces are off, Bochs is not run with its display open
 * to the network: the run fails and says why. */
TEST_F(BochsRuns, NoNamespaceNoRun)
{
	fs::path bin = sub("bin");
	std::ofstream(bin / "unshare")
	    << "#!/bin/sh\necho 'unshare: unshare failed: Operation not permitted'\nexit 1\n";
	fs::permissions(bin / "unshare", fs::perms::owner_all);
	const char *was = std::getenv("PATH");
	std::string path = was ? was : "/usr/bin:/bin";
	setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
	emu::BochsOptions o;
	o.workdir = sub("run");
	emu::BochsRun run = emu::run_bochs(EXIT3_COM, o);
	setenv("PATH", path.c_str(), 1);
	EXPECT_FALSE(run.ran);
	EXPECT_NE(run.error.find("network namespace"), std::string::npos) << run.error;
}

} // namespace
