/* The real PITDEMO.COM in DOSBox, headless, standard output into a file. */
#include <gtest/gtest.h>

#include "dosbox.h"
#include "report.h"

TEST(Dosbox, ThreeLinesAndErrorlevel0)
{
	emu::DosboxRun run = emu::run_dosbox(PITDEMO_COM);
	ASSERT_TRUE(run.ran) << run.error;
	EXPECT_EQ(run.exit_status, 0);

	std::string out = run.output;
	for (int n = 0; n < 3; n++) {
		std::string caption = expect::caption(n);
		ASSERT_EQ(out.compare(0, caption.size(), caption), 0)
		    << "line " << n << ": " << out;
		out.erase(0, caption.size());
		/* the status in base 2 without leading zeros, then CR LF */
		const size_t eol = out.find("\r\n");
		const std::string digits = out.substr(0, eol);
		ASSERT_TRUE(eol != std::string::npos && !digits.empty() && digits.size() <= 8 &&
			    digits.find_first_not_of("01") == std::string::npos &&
			    expect::binary((uint8_t)std::stoul(digits, nullptr, 2)) == digits)
		    << "line " << n << " digits: " << out;
		unsigned status = std::stoul(digits, nullptr, 2);
		if (n == 2) { /* mode 3, lsb then msb, binary; NULL COUNT and OUT may vary */
			EXPECT_EQ(status & 0x3F, 0x36u) << digits;
		}
		out.erase(0, eol + 2);
	}
	EXPECT_EQ(out, "") << "nothing after the three lines";
	/* the program's own 4 s wait, in an emulator that keeps real time, as
	 * the host saw the batch file's marks around it (10 ms polls): the
	 * verifier's measure, which leaves out DOSBox's start and end, since
	 * on a busy host they vary by more than the bound's margin */
	EXPECT_GT(run.program_seconds, 3.9);
	EXPECT_LT(run.program_seconds, 4.5);
	EXPECT_GT(run.seconds, run.program_seconds) << "the marks lie within the run";
	/* and a program that ends at once, between the same marks */
	emu::DosboxRun quick = emu::run_dosbox(EXIT3_COM);
	ASSERT_TRUE(quick.ran) << quick.error;
	EXPECT_GE(quick.program_seconds, 0);
	EXPECT_LT(quick.program_seconds, 0.5);
}

TEST(Dosbox, ReadsTheExitStatus)
{
	emu::DosboxRun run = emu::run_dosbox(EXIT3_COM);
	ASSERT_TRUE(run.ran) << run.error;
	EXPECT_EQ(run.exit_status, 3);
	EXPECT_EQ(run.output, "");
}
