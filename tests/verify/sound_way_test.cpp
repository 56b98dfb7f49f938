/*
 * PITDEMO.COM done another sound way, each made from its bytes: ending
 * by INT 21h AH=00h, INT 20h or a RET to the PSP's INT 20h (status 0),
 * and waiting by the PC's own clock, INT 15h AH=86h for 4,000,000 us.
 * pitverify must accept each on the PCs named; and ending by staying
 * resident, which it must reject on each.
 */
#include <fstream>
#include <gtest/gtest.h>

#include "../temp_folder.h"
#include "com_edit.h"
#include "process.h"
#include "test_name.h"

namespace {

namespace fs = std::filesystem;

struct Way {
	const char *what;
	bool (*edit)(com_edit::Program &, std::string &);
	std::vector<std::string> cases;
};

template <com_edit::Exit how> bool ends(com_edit::Program &p, std::string &error)
{
	return com_edit::end_by(p, how, error);
}

const std::vector<std::string> qemu_and_bochs = {"console", "file", "bochs"};

const Way ways[] = {
    {"ends by INT 21h AH=00h", ends<com_edit::Exit::int21_00>, qemu_and_bochs},
    {"ends by INT 20h", ends<com_edit::Exit::int20>, qemu_and_bochs},
    {"ends by a RET to the PSP's INT 20h", ends<com_edit::Exit::ret>, qemu_and_bochs},
    /* QEMU's BIOS, at both speeds and with counter 0 fast; DOSBox's;
     * Bochs's */
    {"waits by INT 15h AH=86h",
     com_edit::wait_by_bios,
     {"console", "386-file", "counter0-fast-mode2", "bochs", "dosbox"}},
};

void PrintTo(const Way &w, std::ostream *o)
{
	*o << w.what;
}

/* pitverify on PITDEMO.COM made way w, in w's cases; what it said in `said`. */
emu::ProcessRun verify_way(const Way &w, const fs::path &dir, std::string &said)
{
	com_edit::Program p;
	if (!com_edit::load(PITDEMO_COM, PITDEMO_ELF, p, said) || !w.edit(p, said))
		return {};
	fs::path com = dir / "WAY.COM", log = dir / "verify.log";
	std::ofstream(com, std::ios::binary) << p.bytes;

	std::vector<std::string> args = {PITVERIFY, "--workdir", dir.string()};
	for (const std::string &c : w.cases)
		args.insert(args.end(), {"--case", c});
	args.push_back(com.string());
	emu::ProcessRun run = emu::run_process(args, {}, log, 120);
	said = run.started ? emu::slurp(log) : run.error;
	return run;
}

class SoundWay : public InTempDir<testing::TestWithParam<Way>>
{
};

TEST_P(SoundWay, IsAcceptedOnEveryPcItRunsOn)
{
	std::string said;
	emu::ProcessRun run = verify_way(GetParam(), dir, said);
	ASSERT_TRUE(run.started) << said;
	EXPECT_EQ(run.exit_status, 0) << said;
	EXPECT_NE(said.find("ACCEPTED"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Ways, SoundWay, testing::ValuesIn(ways),
			 [](const testing::TestParamInfo<Way> &i) {
				 return test_name(i.param.what);
			 });

/* Ending by staying resident, status 0, the rest as sound: rejected for
 * that on QEMU's stand-in, on Bochs's and on DOSBox's real DOS alike. */
const Way resident_ways[] = {
    {"ends by INT 27h", ends<com_edit::Exit::int27>, {"console", "bochs", "dosbox"}},
    {"ends by INT 21h AH=31h", ends<com_edit::Exit::int21_31>, {"file", "bochs", "dosbox"}},
};

class ResidentWay : public InTempDir<testing::TestWithParam<Way>>
{
};

TEST_P(ResidentWay, IsRejectedAsStayingResidentOnEveryPc)
{
	std::string said;
	emu::ProcessRun run = verify_way(GetParam(), dir, said);
	ASSERT_TRUE(run.started) << said;
	EXPECT_EQ(run.exit_status, 1) << said;
	/* the one fault in each case, and no Ctrl-C */
	size_t faults = 0, resident = 0;
	for (size_t at = said.find("FAULT ["); at != std::string::npos;
	     at = said.find("FAULT [", at + 1)) {
		faults++;
		resident += said.compare(at, 24, "FAULT [stayed_resident] ") == 0;
	}
	EXPECT_EQ(resident, GetParam().cases.size()) << said;
	EXPECT_EQ(faults, resident) << said;
	EXPECT_EQ(said.find("Ctrl-C"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Ways, ResidentWay, testing::ValuesIn(resident_ways),
			 [](const testing::TestParamInfo<Way> &i) {
				 return test_name(i.param.what);
			 });

} // namespace
