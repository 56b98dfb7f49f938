/* Real runs on Bochs: PITDEMO.COM judged, two at once, a missing program. */
#include <cstdlib>
#include <fstream>
#include <future>
#include <gtest/gtest.h>

#include "judge_bochs.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

/* Real runs on Bochs, each in a folder of its own. */
/* Each run in a folder of its own under the test's. */
class BochsRuns : public TempFolder
{
protected:
	fs::path sub(const std::string &name)
	{
		fs::create_directories(dir / name);
		return dir / name;
	}
};

TEST_F(BochsRuns, PitdemoHoldsOnBochs)
{
	verify::CaseResult r = verify::bochs_case(PITDEMO_COM, sub("pitdemo"), 60);
	ASSERT_TRUE(r.ran);
	EXPECT_EQ(r.name, "bochs");
	EXPECT_EQ(r.wav, (dir / "pitdemo" / "speaker.wav").string());

	for (const verify::Fault &f : r.faults)
		ADD_FAILURE() << f.code << ": " << f.text;
	EXPECT_TRUE(r.ok());
	const verify::Figure *hz = r.figure("tone_hz"), *ms = r.figure("tone_ms");
	ASSERT_TRUE(hz && ms);
	std::printf("Bochs: %.1f s, tone %.2f Hz for %.1f ms, status 0x%02X 0x%02X 0x%02X\n",
		    r.seconds, hz->value, ms->value, r.status[0], r.status[1], r.status[2]);
}

TEST_F(BochsRuns, LinesEndingInLfAloneAreRejected)
{
	verify::CaseResult r = verify::bochs_case(LFNOCR_COM, sub("lfnocr"), 60);
	ASSERT_TRUE(r.ran);
	EXPECT_FALSE(r.ok());
	EXPECT_TRUE(r.has("output"));
	EXPECT_FALSE(r.has("tone_frequency")) << "the sound is as PITDEMO.COM's";
	EXPECT_FALSE(r.has("exit_status"));
}

TEST_F(BochsRuns, TwoAtOnceDoNotClashAndTellTheReturnCode)
{
	auto one = [this](const std::string &name) {
		emu::BochsOptions o;
		o.workdir = sub(name);
		return emu::run_bochs(EXIT3_COM, o);
	};
	auto a = std::async(std::launch::async, one, "a");
	auto b = std::async(std::launch::async, one, "b");
	for (emu::BochsRun run : {a.get(), b.get()}) {
		ASSERT_TRUE(run.ran) << run.error;
		EXPECT_EQ(run.exit_status, 3);
		EXPECT_EQ(run.console, "");
	}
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
	std::string path = std::getenv("PATH");
	setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
	emu::BochsOptions o;
	o.workdir = sub("run");
	emu::BochsRun run = emu::run_bochs(EXIT3_COM, o);
	setenv("PATH", path.c_str(), 1);
	EXPECT_FALSE(run.ran);
	EXPECT_NE(run.error.find("network namespace"), std::string::npos) << run.error;
}

} // namespace
