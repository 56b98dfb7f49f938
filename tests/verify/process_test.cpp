/* Starting a process as the emulator harnesses do (emu/common). */
#include <csignal>
#include <fcntl.h>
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

/* A child that talks on two pipes while it runs, as its descriptors 3
 * and 4, also when our ends for it have those numbers the other way round;
 * the reply ends with it (our copy of its end is closed). */
class TwoPipes : public testing::TestWithParam<bool>
{
};

TEST_P(TwoPipes, TheChildReadsOn3AndWritesOn4)
{
	const bool swapped = GetParam();
	int to[2], from[2];
	ASSERT_EQ(pipe2(to, O_CLOEXEC), 0);
	ASSERT_EQ(pipe2(from, O_CLOEXEC), 0);
	int saved[2] = {-1, -1}; /* whatever held 3 and 4, kept aside */
	if (swapped) {
		for (int n : {3, 4})
			saved[n - 3] = fcntl(n, F_DUPFD_CLOEXEC, 20);
		for (int *fd : {&to[0], &to[1], &from[0], &from[1]}) { /* out of the way */
			int high = fcntl(*fd, F_DUPFD_CLOEXEC, 20);
			close(*fd);
			*fd = high;
		}
		/* the child's read end at 4, its write end at 3 */
		ASSERT_EQ(dup3(to[0], 4, O_CLOEXEC), 4);
		ASSERT_EQ(dup3(from[1], 3, O_CLOEXEC), 3);
		close(to[0]);
		close(from[1]);
		to[0] = 4;
		from[1] = 3;
	}
	fs::path log = testing::TempDir() + "process_test_" + std::to_string(getpid()) + ".log";
	emu::ProcessRun r;
	emu::ProcessControl control;
	control.fd3 = to[0];
	control.fd4 = from[1];
	std::thread child([&] {
		r = emu::run_process(
		    {"sh", "-c", "read a <&3; echo \"[$a]\" >&4; read b <&3; echo \"[$b]\" >&4"},
		    {}, log, 20, control);
	});
	std::string heard;
	char buf[64];
	ssize_t n;
	for (const char *line : {"one\n", "two\n"}) {
		EXPECT_EQ(write(to[1], line, 4), 4);
		size_t want = heard.size() + 6;
		while (heard.size() < want && (n = read(from[0], buf, sizeof buf)) > 0)
			heard.append(buf, n);
	}
	while ((n = read(from[0], buf, sizeof buf)) > 0) /* to its end: no copy kept open */
		heard.append(buf, n);
	child.join();
	close(to[1]);
	close(from[0]);
	for (int i = 0; i < 2; i++)
		if (saved[i] >= 0) {
			dup2(saved[i], i + 3);
			close(saved[i]);
		}

	EXPECT_EQ(heard, "[one]\n[two]\n");
	EXPECT_EQ(r.exit_status, 0) << r.error << emu::slurp(log);
	EXPECT_EQ(emu::slurp(log), "");
	fs::remove(log);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, TwoPipes, testing::Bool(),
			 [](const testing::TestParamInfo<bool> &i) {
				 return i.param ? "OursAt4And3" : "OursAtNumbersOfTheirOwn";
			 });

/* What a child leaves in its process group (a helper still running when
 * it ends, on its own or stopped by watch) is gone when run_process
 * returns, if asked; otherwise it is left alone. */
TEST(RunProcess, EndsWhatTheChildLeavesInItsGroupIfAsked)
{
	const struct {
		const char *what;
		bool end_group, stopped;
	} cases[] = {
	    {"it exits", true, false},
	    {"watch stops it", true, true},
	    {"not asked", false, false},
	};
	for (const auto &row : cases) {
		SCOPED_TRACE(row.what);
		fs::path dir;
		std::string error;
		ASSERT_TRUE(emu::make_temp_dir("process-test", dir, error)) << error;
		emu::ProcessControl control;
		control.cwd = dir;
		control.end_group = row.end_group;
		if (row.stopped)
			control.watch = [&] { return !fs::exists(dir / "helper"); };
		/* the helper's pid written whole, then moved into place */
		emu::ProcessRun r =
		    emu::run_process({"sh", "-c",
				      std::string("sleep 30 & echo $! > h; mv h helper; ") +
					  (row.stopped ? "sleep 30" : "exit 0")},
				     {}, dir / "log", 20, control);
		EXPECT_TRUE(r.started) << r.error;
		EXPECT_EQ(r.stopped, row.stopped);
		pid_t helper = std::stoi(emu::slurp(dir / "helper"));
		/* ended: gone, or a zombie until init reaps it */
		std::string stat = emu::slurp("/proc/" + std::to_string(helper) + "/stat");
		size_t close = stat.rfind(')');
		bool runs = close != std::string::npos && close + 2 < stat.size() &&
			    stat[close + 2] != 'Z' && stat[close + 2] != 'X';
		EXPECT_EQ(runs, !row.end_group) << stat;
		kill(helper, SIGKILL);
		fs::remove_all(dir);
	}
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
