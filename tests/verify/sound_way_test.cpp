/*
 * PITDEMO.COM done another sound way, each made from its bytes: ending
 * by INT 21h AH=00h, INT 20h or a RET to the PSP's INT 20h (status 0),
 * and waiting by the PC's own clock, INT 15h AH=86h for 4,000,000 us.
 * pitverify must accept each on the PCs named.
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

class SoundWay : public InTempDir<testing::TestWithParam<Way>>
{
};

TEST_P(SoundWay, IsAcceptedOnEveryPcItRunsOn)
{
	com_edit::Program p;
	std::string error;
	ASSERT_TRUE(com_edit::load(PITDEMO_COM, PITDEMO_ELF, p, error)) << error;
	ASSERT_TRUE(GetParam().edit(p, error)) << error;
	fs::path com = dir / "WAY.COM", log = dir / "verify.log";
	std::ofstream(com, std::ios::binary) << p.bytes;

	std::vector<std::string> args = {PITVERIFY, "--workdir", dir.string()};
	for (const std::string &c : GetParam().cases)
		args.insert(args.end(), {"--case", c});
	args.push_back(com.string());
	emu::ProcessRun run = emu::run_process(args, {}, log, 120);
	std::string said = emu::slurp(log);
	ASSERT_TRUE(run.started) << run.error;
	EXPECT_EQ(run.exit_status, 0) << said;
	EXPECT_NE(said.find("ACCEPTED"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Ways, SoundWay, testing::ValuesIn(ways),
			 [](const testing::TestParamInfo<Way> &i) {
				 return test_name(i.param.what);
			 });

} // namespace
