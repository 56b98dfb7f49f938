/* Starting a process as the emulator harnesses do (emu/common). */
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

#include "process.h"
#include "test_name.h"

namespace {

namespace fs = std::filesystem;

struct Row {
	const char *what;
	std::vector<std::string> argv;
	std::vector<std::string> env;
	int timeout;
	bool started, timed_out;
	int exit_status, signal;
	const char *log;   /* what it wrote, or nullptr */
	const char *error; /* how the error starts, or nullptr */
};

const Row rows[] = {
    {"its exit status", {"sh", "-c", "exit 3"}, {}, 20, true, false, 3, 0, "", nullptr},
    {"stdout and stderr to the log",
     {"sh", "-c", "echo out; echo err >&2"},
     {},
     20,
     true,
     false,
     0,
     0,
     "out\nerr\n",
     nullptr},
    {"stdin at its end at once",
     {"sh", "-c", "read x; echo \"[$x] $?\""},
     {},
     20,
     true,
     false,
     0,
     0,
     "[] 1\n",
     nullptr},
    {"the environment and more",
     {"sh", "-c", "echo $PIT_A $PIT_B"},
     {"PIT_A=one", "PIT_B=two"},
     20,
     true,
     false,
     0,
     0,
     "one two\n",
     nullptr},
    {"an argument with spaces, no shell",
     {"printf", "%s|", "a b", "$HOME"},
     {},
     20,
     true,
     false,
     0,
     0,
     "a b|$HOME|",
     nullptr},
    {"a program not on PATH",
     {"no-such-program-of-pitdemo"},
     {},
     20,
     false,
     false,
     -1,
     0,
     nullptr,
     "could not start no-such-program-of-pitdemo"},
    {"a file that cannot run",
     {"/dev/null"},
     {},
     20,
     false,
     false,
     -1,
     0,
     nullptr,
     "could not start /dev/null"},
    {"ended by a signal",
     {"sh", "-c", "kill -TERM $$"},
     {},
     20,
     true,
     false,
     -1,
     SIGTERM,
     "",
     nullptr},
    {"ended at the time limit",
     {"sleep", "30"},
     {},
     1,
     true,
     true,
     -1,
     SIGTERM,
     "",
     "sleep did not end within 1 s"},
};

void PrintTo(const Row &r, std::ostream *o)
{
	*o << r.what;
}

class RunProcess : public testing::TestWithParam<Row>
{
};

TEST_P(RunProcess, ReportsHowItWent)
{
	const Row &w = GetParam();
	fs::path log = testing::TempDir() + "process_test_" + std::to_string(getpid()) + ".log";
	emu::ProcessRun r = emu::run_process(w.argv, w.env, log, w.timeout);

	EXPECT_EQ(r.started, w.started) << r.error;
	EXPECT_EQ(r.timed_out, w.timed_out) << r.error;
	EXPECT_EQ(r.exit_status, w.exit_status) << r.error;
	EXPECT_EQ(r.signal, w.signal) << r.error;
	if (w.log) {
		EXPECT_EQ(emu::slurp(log), w.log);
	}
	if (w.error) {
		EXPECT_EQ(r.error.rfind(w.error, 0), 0u) << r.error;
	} else {
		EXPECT_EQ(r.error, "");
	}
	fs::remove(log);
}

INSTANTIATE_TEST_SUITE_P(Processes, RunProcess, testing::ValuesIn(rows),
			 [](const testing::TestParamInfo<Row> &i) {
				 return test_name(i.param.what);
			 });

TEST(RunProcess, RunsInTheFolderGivenUntilWatchSaysStop)
{
	fs::path dir, log;
	std::string error;
	ASSERT_TRUE(emu::make_temp_dir("process-test", dir, error)) << error;
	log = dir / "log";

	emu::ProcessControl control;
	control.cwd = dir;
	int asked = 0;
	control.watch = [&] { return ++asked < 5 || !fs::exists(dir / "here"); };
	emu::ProcessRun r =
	    emu::run_process({"sh", "-c", "pwd; touch here; sleep 30"}, {}, log, 20, control);

	EXPECT_TRUE(r.started) << r.error;
	EXPECT_TRUE(r.stopped);
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.signal, SIGTERM);
	EXPECT_EQ(emu::slurp(log), fs::canonical(dir).string() + "\n");
	fs::remove_all(dir);
}

TEST(TempDir, IsGoneWithEverythingInIt)
{
	fs::path kept;
	{
		emu::TempDir d;
		std::string error;
		ASSERT_TRUE(d.make("process-test", error)) << error;
		kept = d.path();
		fs::create_directories(kept / "a" / "b");
		std::ofstream(kept / "a" / "f") << "x";
	}
	EXPECT_FALSE(fs::exists(kept));
}

TEST(MakeTempDir, MakesANewFolderEachTime)
{
	fs::path a, b;
	std::string error;

	ASSERT_TRUE(emu::make_temp_dir("process-test", a, error)) << error;
	ASSERT_TRUE(emu::make_temp_dir("process-test", b, error)) << error;
	EXPECT_NE(a, b);
	EXPECT_TRUE(fs::is_directory(a));
	EXPECT_EQ(a.filename().string().rfind("process-test.", 0), 0u) << a;
	fs::remove_all(a);
	fs::remove_all(b);
}

} // namespace

/* pitverify's runs start from threads that block the stop signals: the
 * child must still end on the SIGTERM that watch sends, not 2 s later on
 * SIGKILL (QEMU closes its WAV file on SIGTERM only). */
TEST(RunProcess, StopsAChildOfAThreadThatBlocksSigterm)
{
	fs::path log = testing::TempDir() + "process_test_" + std::to_string(getpid()) + ".log";
	emu::ProcessRun r;
	std::thread([&] {
		sigset_t s;
		sigemptyset(&s);
		sigaddset(&s, SIGTERM);
		pthread_sigmask(SIG_BLOCK, &s, nullptr);
		emu::ProcessControl control;
		control.watch = [] { return false; };
		r = emu::run_process({"sleep", "30"}, {}, log, 20, control);
	}).join();

	EXPECT_TRUE(r.stopped) << r.error;
	EXPECT_EQ(r.signal, SIGTERM);
	fs::remove(log);
}
