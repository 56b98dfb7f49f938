/* pitverify's command line: --help, wrong options and cases, and a good one. */
#include <gtest/gtest.h>

#include "cli.h"
#include "test_name.h"

namespace {

struct Line {
	const char *what;
	std::vector<const char *> args;
	int status;			 /* -1: go ahead */
	std::vector<const char *> shown; /* each in what it prints */
};

void PrintTo(const Line &l, std::ostream *o)
{
	*o << l.what;
}

const Line lines[] = {
    {"help",
     {"--help"},
     0,
     {"--json", "--workdir", "--case", "--keep-trace", "--timeout", "counter0-fast-mode3",
      "dos-clobbers", "Exit status", "record.json", "65280"}},
    {"an unknown option", {"--bogus", "P.COM"}, 2, {"--bogus"}},
    {"an unknown case", {"--case", "nocase", "P.COM"}, 2, {"\"nocase\"", "console, file"}},
    {"no program", {}, 2, {"PATH.COM"}},
    {"two programs", {"A.COM", "B.COM"}, 2, {"B.COM"}},
    /* each named, with what it takes */
    {"a negative time limit", {"--timeout", "-1", "P.COM"}, 2, {"--timeout", "\"-1\"", "3600"}},
    {"a time limit in words", {"--timeout", "abc", "P.COM"}, 2, {"\"abc\"", "whole seconds"}},
    {"an hour and a second", {"--timeout", "3601", "P.COM"}, 2, {"\"3601\"", "3600"}},
    {"a time limit of zero: none", {"--timeout", "0", "P.COM"}, -1, {}},
    {"a good line", {"--case", "file", "--case", "dosbox", "--timeout", "9", "P.COM"}, -1, {}},
};

class ParseCommandLine : public testing::TestWithParam<Line>
{
};

TEST_P(ParseCommandLine, ExitsOrGoesAhead)
{
	const Line &l = GetParam();
	std::vector<const char *> argv = {"pitverify"};
	argv.insert(argv.end(), l.args.begin(), l.args.end());
	verify::CommandLine cl;
	std::string out, err;

	int status = verify::parse_command_line((int)argv.size(), argv.data(), cl, out, err);
	EXPECT_EQ(status, l.status) << out << err;
	const std::string &shown = l.status == 0 ? out : err;
	for (const char *s : l.shown)
		EXPECT_NE(shown.find(s), std::string::npos) << s << " not in:\n" << shown;
}

INSTANTIATE_TEST_SUITE_P(Lines, ParseCommandLine, testing::ValuesIn(lines),
			 [](const testing::TestParamInfo<Line> &i) {
				 return test_name(i.param.what);
			 });

TEST(ParseCommandLine, AGoodLineFillsTheOptions)
{
	const char *argv[] = {"pitverify", "--json", "out.json", "--workdir",
			      "runs",	   "--case", "file",	 "--keep-trace",
			      "--timeout", "9",	     "P.COM"};
	verify::CommandLine cl;
	std::string out, err;
	ASSERT_EQ(verify::parse_command_line(11, argv, cl, out, err), -1) << err;
	EXPECT_EQ(cl.com, "P.COM");
	EXPECT_EQ(cl.json, "out.json");
	EXPECT_EQ(cl.runs, "runs");
	EXPECT_EQ(cl.options.cases, std::vector<std::string>{"file"});
	EXPECT_TRUE(cl.options.keep_trace);
	EXPECT_EQ(cl.options.timeout_seconds, 9);
}

TEST(ParseCommandLine, HelpNamesEveryCase)
{
	const char *argv[] = {"pitverify", "--help"};
	verify::CommandLine cl;
	std::string out, err;
	ASSERT_EQ(verify::parse_command_line(2, argv, cl, out, err), 0);
	for (const verify::CaseInfo &c : verify::case_table())
		EXPECT_NE(out.find(std::string("  ") + c.name + " ("), std::string::npos) << c.name;
	/* options by their own names, not CLI11's type strings */
	for (const char *type : {"TEXT", "INT in", "UINT", ":{", "in [", ":one of"})
		EXPECT_EQ(out.find(type), std::string::npos) << type << " in:\n" << out;
}

/* Each QEMU case sets up the PC as its words say. */
TEST(CaseTable, EachQemuCaseIsSetUpAsItsWordsSay)
{
	int qemu_cases = 0;
	for (const verify::CaseInfo &c : verify::case_table()) {
		const emu::QemuCase *q = verify::qemu_setup(c.name);
		ASSERT_EQ(q != nullptr, c.emulator == verify::Emulator::qemu) << c.name;
		if (!q)
			continue;
		qemu_cases++;
		const std::string setting = c.setting, pc = c.pc, counter0 = c.counter0;
		SCOPED_TRACE(c.name);
		EXPECT_EQ(q->console, std::string(c.output) == "console");
		EXPECT_EQ(q->counter0_mode3, counter0.find("mode 3") != std::string::npos);
		EXPECT_EQ(q->counter0_count != 0,
			  counter0.find("count 65536") == std::string::npos);
		if (q->counter0_count) {
			EXPECT_NE(counter0.find("count " + std::to_string(q->counter0_count)),
				  std::string::npos);
		}
		EXPECT_EQ(q->icount_shift == 9, pc.find("a slow 386's speed") != std::string::npos);
		EXPECT_EQ(q->icount_shift == 8, pc.find("a fast 386's speed") != std::string::npos);
		EXPECT_EQ(q->portb_on,
			  setting.find("port B's bits 0 and 1 already set") != std::string::npos);
		EXPECT_EQ(q->dos_clobbers_high, setting.find("upper halves") != std::string::npos);
		EXPECT_EQ(q->writes == emu::QemuCase::Writes::short_by_one,
			  setting.find("one byte short") != std::string::npos);
	}
	EXPECT_GT(qemu_cases, 0);
}

} // namespace
