/*
 * PITDEMO.COM ending each way DOS offers a program with status 0, in
 * place of INT 21h AH=4Ch: each is sound, and pitverify must accept it on
 * QEMU (with standard output a console and a file) and on Bochs.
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
	com_edit::Exit how;
};

const Way ways[] = {
    {"INT 21h AH=00h", com_edit::Exit::int21_00},
    {"INT 20h", com_edit::Exit::int20},
    {"RET to the PSP's INT 20h", com_edit::Exit::ret},
};

void PrintTo(const Way &w, std::ostream *o)
{
	*o << w.what;
}

class EndedBy : public InTempDir<testing::TestWithParam<Way>>
{
};

TEST_P(EndedBy, IsAcceptedOnEveryPcItRunsOn)
{
	com_edit::Program p;
	std::string error;
	ASSERT_TRUE(com_edit::load(PITDEMO_COM, PITDEMO_ELF, p, error)) << error;
	ASSERT_TRUE(com_edit::end_by(p, GetParam().how, error)) << error;
	fs::path com = dir / "ENDS.COM", log = dir / "verify.log";
	std::ofstream(com, std::ios::binary) << p.bytes;

	emu::ProcessRun run =
	    emu::run_process({PITVERIFY, "--case", "console", "--case", "file", "--case", "bochs",
			      "--workdir", dir.string(), com.string()},
			     {}, log, 120);
	std::string said = emu::slurp(log);
	ASSERT_TRUE(run.started) << run.error;
	EXPECT_EQ(run.exit_status, 0) << said;
	EXPECT_NE(said.find("ACCEPTED"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Ways, EndedBy, testing::ValuesIn(ways),
			 [](const testing::TestParamInfo<Way> &i) {
				 return test_name(i.param.what);
			 });

} // namespace
