/* Which files are refused before any case runs, and why. */
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../temp_folder.h"
#include "input.h"
#include "test_name.h"

namespace {

namespace fs = std::filesystem;

struct Input {
	const char *what;
	const char *name;
	long bytes;	     /* -1: none made; -2: a folder; -3: a named pipe */
	const char *refusal; /* nullptr: taken */
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Input's namespace.
void PrintTo(const Input &i, std::ostream *o)
{
	*o << i.what;
}

// 65280 is 65536 less the 256-byte PSP, and the rows on either side pin that limit. 70000 does not
// fit in 16 bits: cut to them it would be 4464 and pass.
const Input inputs[] = {
    {"one byte", "ONE.COM", 1, nullptr},
    {"the largest COM", "MAX.COM", 65280, nullptr},
    {"a byte too many", "OVER.COM", 65281, "65281 bytes"},
    {"seventy thousand bytes", "BIG.COM", 70000, "at most 65280"},
    {"empty", "EMPTY.COM", 0, "is empty"},
    {"missing", "NONE.COM", -1, "no such file"},
    {"a directory", "DIR.COM", -2, "is a directory"},
    {"a named pipe", "PIPE.COM", -3, "not a regular file"},
    {"a percent sign a quote and spaces", "a%20b \"q\" P.COM", 5, nullptr},
    {"a Cyrillic name", "Программа.COM", 5, nullptr},
};

class RefuseInput : public InTempDir<testing::TestWithParam<Input>>
{
};

TEST_P(RefuseInput, BeforeAnyCaseRuns)
{
	const Input &in = GetParam();
	fs::path p = dir / in.name;
	if (in.bytes >= 0) {
		// The temporary stream closes at the end of this statement, so the bytes are written out
		// before the check; a count of 0 still makes a file.
		std::ofstream(p, std::ios::binary) << std::string((size_t)in.bytes, '\x90');
	} else if (in.bytes == -2) {
		fs::create_directory(p);
	} else if (in.bytes == -3) {
		// Opening a pipe that has no writer blocks, so a check that opened it first would hang
		// here.
		ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
	}

	// No row has 99 bytes, so a size left unset shows.
	uintmax_t bytes = 99;
	std::string why = verify::refuse_input(p, bytes);
	if (!in.refusal) {
		EXPECT_EQ(why, "");
		EXPECT_EQ(bytes, (uintmax_t)in.bytes);
	} else {
		EXPECT_NE(why.find(in.refusal), std::string::npos) << why;
	}
}

INSTANTIATE_TEST_SUITE_P(Files, RefuseInput, testing::ValuesIn(inputs),
			 [](const testing::TestParamInfo<Input> &i) {
				 return test_name(i.param.what);
			 });

} // namespace
