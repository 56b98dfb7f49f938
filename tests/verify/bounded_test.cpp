/*
 * pitverify on programs however wrong: PITDEMO.COM with a few random
 * bytes changed (a fixed seed, so mutant N is always the same program),
 * PITDEMO.COM changed by rules a programmer could get wrong (a control
 * word, a latch left pending, CLI or STI, a vector hooked, an exit, a
 * constant of the wait), and the programs that once made it fail to end
 * or to stay small. Each
 * must end with 0, 1 or 2 in time and in bounded memory, with its record
 * and page written and nothing left in TMPDIR.
 */
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>

#include "../temp_folder.h"
#include "com_edit.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;

/* each emulator run, by the host's clock: a program that hangs ends on
 * the PC's time first (GUEST_LIMIT_S, in a second or so), but QEMU runs
 * some slowly enough that this comes first: one that writes without end
 * (a trace line a byte), or wild code (10 s of the PC's time in 30 s).
 * Three times a whole run's host time on the slow 386: any end is
 * bounded, and a program that writes without end has still written more
 * than a megabyte by then. */
const int verify_timeout_s = 6;
const int whole_timeout_s = 180;	  /* pitverify, reruns and all */
const long most_memory_kb = 1024L * 1024; /* pitverify and its emulators */
const uintmax_t most_file_bytes = 4 << 20;
const uintmax_t most_folder_bytes = 32 << 20; /* the whole run's folder */
const int64_t guest_limit_us = 10000000;      /* the stand-in's watchdog, GUEST_LIMIT_S */

/* one of the costly programs kept in tests/verify/costly/ */
std::string costly_fixture(const char *name)
{
	return std::string(COSTLY_FIXTURES "/") + name;
}

/* The bytes of every file under a folder. */
uintmax_t folder_bytes(const fs::path &d)
{
	uintmax_t n = 0;
	for (const auto &e : fs::recursive_directory_iterator(d))
		if (e.is_regular_file())
			n += e.file_size();
	return n;
}

/* PITDEMO.COM with 1 to 4 bytes changed, mutant `n` of the fixed seed. */
std::string mutant(int n)
{
	std::ifstream in(PITDEMO_COM, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), {});
	std::mt19937 rng(20261230u + (unsigned)n);
	for (unsigned k = 1 + rng() % 4; k > 0 && !bytes.empty(); k--) {
		size_t at = rng() % bytes.size();
		char b = (char)(rng() & 0xff);
		bytes[at] = b == bytes[at] ? (char)~b : b;
	}
	return bytes;
}

class Bounded : public InTempDir<>
{
protected:
	/* pitverify on com in one case; everything it must hold to. The
	 * record's text is left in `record`. */
	void verify_bounded(const fs::path &com, const std::string &which)
	{
		std::string record;
		verify_bounded(com, which, record);
	}
	void verify_bounded(const fs::path &com, const std::string &which, std::string &record)
	{
		fs::path tmp = dir / "tmp", runs = dir / "runs", log = dir / "verify.log";
		fs::create_directories(tmp);
		emu::ProcessRun p = emu::run_process(
		    {PITVERIFY, "--case", which, "--timeout", std::to_string(verify_timeout_s),
		     "--workdir", runs.string(), com.string()},
		    {"TMPDIR=" + tmp.string()}, log, whole_timeout_s);
		std::string said = emu::slurp(log);

		ASSERT_TRUE(p.started) << p.error;
		ASSERT_FALSE(p.timed_out)
		    << "pitverify did not end in " << whole_timeout_s << " s\n"
		    << said;
		EXPECT_TRUE(p.exit_status == 0 || p.exit_status == 1 || p.exit_status == 2)
		    << "exit status " << p.exit_status << ", signal " << p.signal << "\n"
		    << said;
		EXPECT_LT(p.max_rss_kb, most_memory_kb) << said;

		std::vector<fs::path> run;
		if (fs::exists(runs))
			for (const auto &e : fs::directory_iterator(runs))
				run.push_back(e.path());
		ASSERT_EQ(run.size(), 1u) << said;
		for (const char *file : {"record.json", "index.html"}) {
			fs::path f = run[0] / file;
			ASSERT_TRUE(fs::exists(f)) << file << " not written\n" << said;
			EXPECT_LT(fs::file_size(f), most_file_bytes) << f;
		}
		EXPECT_LT(folder_bytes(run[0]), most_folder_bytes) << run[0];
		record = emu::slurp(run[0] / "record.json");
		std::vector<std::string> left;
		for (const auto &e : fs::directory_iterator(tmp))
			left.push_back(e.path().filename().string());
		EXPECT_TRUE(left.empty()) << "left in TMPDIR: " << testing::PrintToString(left);
	}
};

class Mutant : public Bounded, public testing::WithParamInterface<int>
{
};

TEST_P(Mutant, EndsInTimeWithItsRecordAndPage)
{
	const int n = GetParam();
	fs::path com = dir / "MUTANT.COM";
	std::ofstream(com, std::ios::binary) << mutant(n);
	/* the two ways standard output goes, in turn, on the slow 386 (any
	 * PC shows the bounds; its runs take the least of the host's time) */
	verify_bounded(com, n % 2 ? "386-file" : "386-console");
	if (HasFailure()) /* to keep it: tests/verify/fuzz/ */
		fs::copy_file(com, fs::path(FUZZ_FOUND) / ("mutant" + std::to_string(n) + ".COM"),
			      fs::copy_options::overwrite_existing);
}

/* A few in every run, one of each way they end: early (3), at once (4), at
 * a DOS call they have no need of (5), at the end of a run with a fault
 * (8; 9 into a file), stopped by the PC's clock (17). Those that QEMU
 * emulates slowly (0, 1, 6) reach the host's limit. All under
 * `ctest -L fuzz`. */
std::string mutant_name(const testing::TestParamInfo<int> &i)
{
	return "mutant" + std::to_string(i.param);
}
INSTANTIATE_TEST_SUITE_P(Quick, Mutant, testing::Values(3, 4, 5, 8, 9, 17), mutant_name);
INSTANTIATE_TEST_SUITE_P(Fuzz, Mutant, testing::Range(0, 200), mutant_name);

/* PITDEMO.COM changed by a rule a programmer could get wrong (com_edit.h),
 * each rule with a few seeds, each in one of the cases that disturb it most
 * (counter 0 fast: a program that sets counter 0 or masks interrupts
 * there), or on Bochs. */
struct RuleSeed {
	com_edit::Rule rule;
	unsigned seed;
};

void PrintTo(const RuleSeed &r, std::ostream *o)
{
	*o << com_edit::name(r.rule) << " " << r.seed;
}

std::vector<RuleSeed> rule_seeds()
{
	std::vector<RuleSeed> v;
	for (com_edit::Rule r : com_edit::all_rules())
		for (unsigned seed = 0; seed < std::max(8u, com_edit::variants(r)); seed++)
			v.push_back({r, seed});
	return v;
}

class RuleMutant : public Bounded, public testing::WithParamInterface<RuleSeed>
{
};

TEST_P(RuleMutant, EndsInTimeWithItsRecordAndPage)
{
	const RuleSeed &r = GetParam();
	com_edit::Program p;
	std::string error, did;
	ASSERT_TRUE(com_edit::load(PITDEMO_COM, PITDEMO_ELF, p, error)) << error;
	ASSERT_TRUE(com_edit::apply(p, r.rule, r.seed, did, error)) << error;
	SCOPED_TRACE(did);
	const std::string name = std::string(com_edit::name(r.rule)) + std::to_string(r.seed);
	fs::path com = dir / (name + ".COM");
	std::ofstream(com, std::ios::binary) << p.bytes;
	const char *cases[] = {"counter0-fast-mode2", "386-console", "counter0-fast-mode3",
			       "386-file", "bochs"};
	verify_bounded(com, cases[(r.seed + (unsigned)r.rule) % std::size(cases)]);
	if (HasFailure())
		fs::copy_file(com, fs::path(FUZZ_FOUND) / (name + ".COM"),
			      fs::copy_options::overwrite_existing);
}

INSTANTIATE_TEST_SUITE_P(Fuzz, RuleMutant, testing::ValuesIn(rule_seeds()),
			 [](const testing::TestParamInfo<RuleSeed> &i) {
				 return std::string(com_edit::name(i.param.rule)) +
					std::to_string(i.param.seed);
			 });

/* Programs that once broke a bound, and the case that showed it. */
struct Found {
	const char *name;
	const char *com;
	const char *in_case;
};

const Found found[] = {
    /* the judge lost the wait, and the page drew a million polls (18 GB) */
    {"AsksCounter1Twice", PATCHED_DIR "/twice1/TWICE1.COM", "386-file"},
    /* mutant 130: writes without end, 2 MB in 15 s (a 32 MB record) */
    {"WritesWithoutEnd", FUZZ_FIXTURES "/mutant130.COM", "console"},
};

void PrintTo(const Found &f, std::ostream *o)
{
	*o << f.name;
}

class Fixture : public Bounded, public testing::WithParamInterface<Found>
{
};

TEST_P(Fixture, EndsInTimeWithItsRecordAndPage)
{
	verify_bounded(GetParam().com, GetParam().in_case);
}

INSTANTIATE_TEST_SUITE_P(Found, Fixture, testing::ValuesIn(found),
			 [](const testing::TestParamInfo<Found> &i) { return i.param.name; });

/* The programs that cost the most once (minutes, gigabytes, a run folder
 * of hundreds of megabytes; tools/bench-verify measures them whole) end
 * at once with a fault of their own, not at the host's limit: writing
 * without end is stopped at the stand-in's bound, an invalid instruction
 * the program never handles where the CPU met it. */
struct Costly {
	const char *name;
	const char *com;
	const char *in_case;
	const char *fault; /* the fault's key in the record */
};

const Costly costly[] = {
    {"WritesWithoutEndOnQemu", COSTLY_FIXTURES "/WRITES.COM", "console", "writes_without_end"},
    {"WritesWithoutEndOnBochs", COSTLY_FIXTURES "/WRITES.COM", "bochs", "writes_without_end"},
    {"TextFileOnQemu", COSTLY_FIXTURES "/TEXT.COM", "386-console", "cpu_fault"},
    {"DosCallsWithoutEndOnQemu", COSTLY_FIXTURES "/DOSLOOP.COM", "file", "dos_calls_without_end"},
    /* Bochs checks the segment's limit and loops on its fault: a hang,
     * whose millions of logged errors are kept out of its folder */
    {"TextFileOnBochs", COSTLY_FIXTURES "/TEXT.COM", "bochs", "run"},
};

void PrintTo(const Costly &c, std::ostream *o)
{
	*o << c.name;
}

class CostlyProgram : public Bounded, public testing::WithParamInterface<Costly>
{
};

TEST_P(CostlyProgram, EndsAtOnceWithItsOwnFault)
{
	std::string record;
	verify_bounded(GetParam().com, GetParam().in_case, record);
	EXPECT_NE(record.find(std::string("\"code\": \"") + GetParam().fault + "\""),
		  std::string::npos)
	    << record.substr(0, 4000);
	/* the host's limit says "within N s (QEMU was stopped then)" or "of the host's time" */
	for (const std::string &host :
	     {"within " + std::to_string(verify_timeout_s) + " s (", std::string("host's time")})
		EXPECT_EQ(record.find(host), std::string::npos) << "ended at the host's limit";
}

INSTANTIATE_TEST_SUITE_P(Costly, CostlyProgram, testing::ValuesIn(costly),
			 [](const testing::TestParamInfo<Costly> &i) { return i.param.name; });

/* A program that never ends, in three QEMU cases: the first, traced in
 * full, shows the hang; the others, run without their reads (a poll
 * loop's trace costs seconds in each), still fail as the hang and name
 * the case that showed it. */
TEST_F(Bounded, AHangIsTracedInOneCaseAlone)
{
	fs::path runs = dir / "runs", log = dir / "verify.log";
	emu::ProcessRun p = emu::run_process(
	    {PITVERIFY, "--case", "386-console", "--case", "386-file", "--case",
	     "386-mode3-console", "--workdir", runs.string(), costly_fixture("HANG.COM")},
	    {}, log, whole_timeout_s);
	const std::string said = emu::slurp(log);
	ASSERT_TRUE(p.started) << p.error;
	EXPECT_EQ(p.exit_status, 1) << said;
	std::vector<fs::path> run;
	for (const auto &e : fs::directory_iterator(runs))
		run.push_back(e.path());
	ASSERT_EQ(run.size(), 1u) << said;
	const nlohmann::json record = nlohmann::json::parse(emu::slurp(run[0] / "record.json"));
	std::vector<std::string> untraced, shown_by;
	ASSERT_EQ(record.at("cases").size(), 3u);
	for (const auto &c : record.at("cases")) {
		SCOPED_TRACE(c.at("name").get<std::string>());
		ASSERT_EQ(c.at("faults").size(), 1u) << c.dump();
		const auto &f = c.at("faults")[0];
		EXPECT_EQ(f.at("code"), "run");
		EXPECT_EQ(f.at("us"), guest_limit_us);
		const std::string text = f.at("text");
		EXPECT_EQ(text.find("the program did not exit"), 0u) << text;
		(text.find("not traced") == std::string::npos ? shown_by : untraced)
		    .push_back(text.find("not traced") == std::string::npos
				   ? c.at("name").get<std::string>()
				   : text);
	}
	ASSERT_EQ(shown_by.size(), 1u) << said;
	ASSERT_EQ(untraced.size(), 2u) << said;
	for (const std::string &text : untraced)
		EXPECT_NE(text.find("case " + shown_by[0] + " "), std::string::npos) << text;
}

/* A program polling counter 0 for ever (20 M accesses in the PC's 10 s,
 * gigabytes of QEMU's log): its trace is kept to a sound run's length,
 * and the run stopped there fails as accessing ports without end. */
TEST_F(Bounded, APollLoopsTraceIsKeptToASoundRunsLength)
{
	/* the host's default limit: this trace takes QEMU some seconds */
	fs::path runs = dir / "runs", log = dir / "verify.log";
	emu::ProcessRun p = emu::run_process({PITVERIFY, "--case", "console", "--workdir",
					      runs.string(), costly_fixture("POLL.COM")},
					     {}, log, whole_timeout_s);
	const std::string said = emu::slurp(log);
	ASSERT_TRUE(p.started) << p.error;
	EXPECT_EQ(p.exit_status, 1) << said;
	EXPECT_LT(p.max_rss_kb, most_memory_kb / 2) << said;
	std::vector<fs::path> run;
	for (const auto &e : fs::directory_iterator(runs))
		run.push_back(e.path());
	ASSERT_EQ(run.size(), 1u) << said;
	const nlohmann::json record = nlohmann::json::parse(emu::slurp(run[0] / "record.json"));
	ASSERT_EQ(record.at("cases").size(), 1u);
	const auto &c = record.at("cases")[0];
	ASSERT_EQ(c.at("faults").size(), 1u) << c.dump().substr(0, 4000);
	const auto &f = c.at("faults")[0];
	EXPECT_EQ(f.at("code"), "accesses_without_end");
	EXPECT_NE(f.at("text").get<std::string>().find(" MB, a sound run's 4.5 s"),
		  std::string::npos)
	    << f.dump();
}

} // namespace
