/*
 * pitverify itself on the real PITDEMO.COM: the record a real run writes,
 * on any path; two runs of one program at once.
 */
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "../temp_folder.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each test works on its own copy of the program under dir, since the run's folder, NAME.verify,
// is made beside the program and must not land in the build tree.
class RealRun : public InTempDir<>
{
protected:
	/* pitverify ARGS..., its exit status; what it printed in `log` */
	int verify(std::vector<std::string> args, const std::string &name, std::string &log,
		   const std::vector<std::string> &env = {})
	{
		// The arguments go to pitverify as a vector with no shell between, so a name with spaces,
		// quotes or & arrives unchanged.
		args.insert(args.begin(), PITVERIFY);
		// env adds to the inherited environment. A run that passes 120 s or dies on a signal gives
		// -1, which none of the statuses expected here (0, 1, 2) matches.
		emu::ProcessRun p = emu::run_process(args, env, dir / (name + ".log"), 120);
		log = emu::slurp(dir / (name + ".log"));
		return p.exit_status;
	}
	fs::path program(const std::string &folder)
	{
		fs::create_directories(dir / folder);
		fs::path com = dir / folder / "P.COM";
		// copy_file throws if the target is already there, so a test takes each folder name once.
		fs::copy_file(PITDEMO_COM, com);
		return com;
	}
	json read(const fs::path &p)
	{
		std::ifstream in(p);
		return json::parse(in);
	}
};

/* From a folder and under a name that no emulator would take as they
 * stand (a space, %, quotes, a comma, ;, &, Cyrillic): the run's folder
 * is NAME.verify beside it all the same, and nothing is left in TMPDIR. */
TEST_F(RealRun, TheRecordHoldsEveryFieldOnAnyPath)
{
	const std::string folder = "a%20b \"q\" 'x',y;z&w Пр";
	fs::path com = program(folder), tmp = dir / "tmp";
	fs::rename(com, com.parent_path() / "П р,%&;.COM");
	com = com.parent_path() / "П р,%&;.COM";
	fs::create_directories(tmp);
	std::string log;
	// The checks below index r["cases"] as 0, 1 and 2, in the order of these options: QEMU,
	// DOSBox, Bochs.
	int status =
	    verify({"--case", "386-console", "--case", "dosbox", "--case", "bochs", com.string()},
		   "run", log, {"TMPDIR=" + tmp.string()});
	ASSERT_EQ(status, 0) << log;
	EXPECT_TRUE(fs::is_empty(tmp)) << "left in TMPDIR";
	size_t at = log.find("Full record: ");
	ASSERT_NE(at, std::string::npos) << log;
	// "Full record: " is 13 characters long, so the path starts at at + 13 and runs to the end of
	// that line; the same 13 comes off the length.
	fs::path record = log.substr(at + 13, log.find('\n', at) - at - 13);
	json r = read(record);

	EXPECT_EQ(r["schema"], 1);
	EXPECT_EQ(r["program"], com.string());
	EXPECT_EQ(r["program_bytes"], fs::file_size(com));
	EXPECT_EQ(r["verdict"], "holds");
	EXPECT_EQ(r["exit_code"], 0);
	fs::path work = r["workdir"].get<std::string>();
	// The extension is dropped before .verify is added, and each run gets a folder of its own one
	// level below that.
	EXPECT_EQ(work.parent_path(), dir / folder / "П р,%&;.verify");
	EXPECT_EQ(record, work / "record.json");
	EXPECT_NE(log.find(work.string()), std::string::npos) << "the report does not say where";
	EXPECT_EQ(r["page"], (work / "index.html").string());
	ASSERT_EQ(r["cases"].size(), 3u);
	EXPECT_EQ(r["cases"][2]["emulator"], "Bochs");

	for (const json &c : r["cases"]) {
		SCOPED_TRACE(c["name"].get<std::string>());
		EXPECT_EQ(c["verdict"], "holds");
		EXPECT_EQ(fs::path(c["dir"].get<std::string>()).parent_path(), work);
		EXPECT_TRUE(fs::is_directory(c["dir"].get<std::string>()));
		EXPECT_TRUE(c["exit_status"].is_number_integer());
		EXPECT_EQ(c["lines"].size(), 3u);
		ASSERT_EQ(c["status"].size(), 3u);
		for (const json &s : c["status"])
			EXPECT_TRUE(s.is_number_integer() && s >= 0 && s <= 255) << s;
		ASSERT_GE(c["attempts"].size(), 1u);
		double sum = 0;
		for (const json &a : c["attempts"])
			sum += a["seconds"].get<double>();
		// A case's time covers all its attempts, reruns included; the tolerance is for the
		// rounding of the sum.
		EXPECT_NEAR(c["seconds"].get<double>(), sum, 1e-6);
		// The last attempt is the one that settles the case, so it carries the verdict and no
		// reason for another try.
		EXPECT_EQ(c["attempts"].back()["outcome"], "holds");
		EXPECT_EQ(c["attempts"].back()["reason"], "");
		for (const char *k : {"pc", "dos", "stdout", "counter0", "setting"})
			EXPECT_FALSE(c[k].get<std::string>().empty()) << k;
		// Only their presence is asked for here, as their contents differ by emulator: DOSBox's
		// polls have a count of 0, for instance.
		for (const char *k : {"marks", "events", "polls"})
			EXPECT_TRUE(c.contains(k)) << k;
	}
	const json &q = r["cases"][0], &d = r["cases"][1];
	EXPECT_EQ(q["emulator"], "QEMU");
	EXPECT_EQ(q["stdout"], "console");
	EXPECT_TRUE(fs::exists(q["wav"].get<std::string>()));
	// The flag also catches a missing figure: with no wait_ms in the list it stays false. The wait
	// must be within 1 ms of 4000.
	bool waited = false;
	for (const json &f : q["figures"]) {
		if (f["key"] == "wait_ms")
			waited = std::abs(f["value"].get<double>() - 4000) <= 1;
		if (f["key"] == "counter0_mode") {
			EXPECT_TRUE(f["value"].is_number_integer()) << f;
		}
	}
	EXPECT_TRUE(waited) << q["figures"];
	EXPECT_EQ(d["emulator"], "DOSBox");
	EXPECT_EQ(d["stdout"], "file");
	// The DOSBox case has no sound file and no port marks: wav is null, a time not known is -1,
	// and the length of the whole run stands in for the measured wait.
	EXPECT_TRUE(d["wav"].is_null());
	EXPECT_EQ(d["marks"]["tone_on_us"], -1);
	EXPECT_EQ(d["polls"]["count"], 0);
	bool timed = false;
	for (const json &f : d["figures"])
		if (f["key"] == "run_length_s")
			timed = f["value"] >= 3.85 && f["value"] <= 4.5;
	EXPECT_TRUE(timed) << d["figures"];
}

TEST_F(RealRun, TwoRunsOfOneProgramAtOnceEachJudgeRight)
{
	fs::path com = program("twice");
	std::string logs[2];
	// Each thread writes only its own element of status and logs, so no lock is needed; both are
	// read after the join. The names "a" and "b" keep the two log files apart.
	int status[2] = {-1, -1};
	std::thread other([&] {
		status[1] = verify({"--case", "386-console", com.string()}, "b", logs[1]);
	});
	status[0] = verify({"--case", "386-console", com.string()}, "a", logs[0]);
	other.join();
	EXPECT_EQ(status[0], 0) << logs[0];
	EXPECT_EQ(status[1], 0) << logs[1];

	std::vector<fs::path> runs;
	for (const auto &e : fs::directory_iterator(dir / "twice" / "P.verify"))
		runs.push_back(e.path());
	ASSERT_EQ(runs.size(), 2u) << "two runs, two folders";
	for (const fs::path &run : runs)
		EXPECT_EQ(read(run / "record.json")["verdict"], "holds") << run;
}

/* A record that cannot be written is said at once, before any case runs;
 * the run's folder is then not made. */
TEST_F(RealRun, ARecordThatCannotBeWrittenIsSaidFirst)
{
	fs::path com = program("nowhere");
	// Three ways to fail: a place where no file can be made, a parent folder that does not exist,
	// and a path that is itself a folder.
	for (const std::string &target :
	     {std::string("/proc/x.json"), (dir / "missing" / "r.json").string(), dir.string()}) {
		SCOPED_TRACE(target);
		std::string log;
		int status =
		    verify({"--case", "console", "--json", target, com.string()}, "nowhere", log);
		EXPECT_EQ(status, 2) << log;
		EXPECT_EQ(log.rfind("pitverify: cannot write " + target, 0), 0u) << log;
		EXPECT_EQ(log.find("ACCEPTED"), std::string::npos) << log;
		EXPECT_FALSE(fs::exists(dir / "nowhere" / "P.verify"));
	}
}

/* The program's bytes reach the report with their control characters
 * escaped: ESC [2J shown, not clearing the user's screen. */
TEST_F(RealRun, ControlBytesInTheOutputAreShownEscaped)
{
	fs::create_directories(dir / "esc");
	// The code takes 18 bytes (12h) and a .COM file loads at 100h, hence the text at 112h; its 9
	// bytes make 27. The length is given outright because the string holds zero bytes. The
	// temporary stream closes at the end of its statement, so the file is whole before the run.
	fs::path com = dir / "esc" / "ESC.COM";
	/* MOV AH,40h; MOV BX,1; MOV CX,9; MOV DX,112h; INT 21h; MOV AX,4C00h;
	 * INT 21h; then the text at 112h */
	std::ofstream(com, std::ios::binary)
	    << std::string("\xb4\x40\xbb\x01\x00\xb9\x09\x00\xba\x12\x01\xcd\x21\xb8\x00"
			   "\x4c\xcd\x21\x1b[2Jhi\x07\r\n",
			   27);
	std::string log;
	int status = verify({"--case", "console", com.string()}, "esc", log);
	// 1 means the program was judged and found at fault; 2 would mean it could not be judged.
	EXPECT_EQ(status, 1) << log;
	EXPECT_NE(log.find("| \\x1B[2Jhi\\x07"), std::string::npos) << log;
	EXPECT_EQ(log.find('\x1b'), std::string::npos) << "an escape reached the terminal";
	EXPECT_EQ(log.find('\x07'), std::string::npos) << "a bell reached the terminal";
}

TEST_F(RealRun, NoEmulatorToRunIsNoJudgement)
{
	// PATH is set to a folder that is never made, so no emulator can be found by name.
	fs::path com = program("none");
	std::string log;
	int status = verify({"--case", "console", "--case", "dosbox", "--json",
			     (dir / "r.json").string(), com.string()},
			    "none", log, {"PATH=" + (dir / "empty").string()});
	EXPECT_EQ(status, 2) << log;
	json r = read(dir / "r.json");
	EXPECT_EQ(r["exit_code"], 2);
	for (const json &c : r["cases"])
		EXPECT_EQ(c["verdict"], "could_not_judge") << c["name"];
	EXPECT_EQ(log.find("FAULT"), std::string::npos) << "blamed on the program:\n" << log;
}

TEST_F(RealRun, CtrlCLeavesNothingBehind)
{
	// Spawned directly, not through verify(), which returns only when the run is over: the test
	// needs the pid to signal it midway.
	fs::path com = program("stopped"), tmp = dir / "tmp";
	fs::create_directories(tmp);
	std::string err = (dir / "stopped.err").string();
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	std::vector<std::string> args_s = {PITVERIFY, "--case", "console", "--case",
					   "file",    "--case", "dosbox",  com.string()};
	// argv and env hold pointers into the strings of args_s and env_s, so those vectors must stay
	// unchanged until the spawn.
	std::vector<char *> argv;
	argv.reserve(args_s.size() + 1);
	for (std::string &a : args_s)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	/* the emulators' own folders go to a TMPDIR of the test's */
	std::vector<std::string> env_s = {"TMPDIR=" + tmp.string()};
	// The inherited TMPDIR is left out, so that the environment holds one value for it, the
	// test's.
	for (char **e = environ; *e; e++)
		if (std::strncmp(*e, "TMPDIR=", 7) != 0)
			env_s.push_back(*e);
	std::vector<char *> env;
	env.reserve(env_s.size() + 1);
	for (std::string &s : env_s)
		env.push_back(s.data());
	env.push_back(nullptr);
	pid_t pid = -1;
	// posix_spawn returns the error number itself, 0 for success.
	ASSERT_EQ(posix_spawn(&pid, PITVERIFY, &fa, nullptr, argv.data(), env.data()), 0);
	posix_spawn_file_actions_destroy(&fa);

	/* stop it once its emulators run and have made their folders */
	auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	auto started = [&] {
		std::string e = emu::slurp(err);
		return e.find("start console") != std::string::npos &&
		       e.find("start dosbox") != std::string::npos;
	};
	// Gives up after 30 s, so a run that never starts its cases fails the checks below instead of
	// hanging the test.
	while (!started() && std::chrono::steady_clock::now() < until)
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	std::this_thread::sleep_for(std::chrono::milliseconds(1000));
	EXPECT_FALSE(fs::is_empty(tmp)) << "no emulator's folder to remove: a test of nothing";
	// The signal goes to pitverify alone, where a terminal's Ctrl-C reaches the whole foreground
	// group, so ending the emulators is left to pitverify.
	kill(pid, SIGINT);
	int status = 0;
	ASSERT_EQ(waitpid(pid, &status, 0), pid);
	// It must exit by itself with 2, not die of the signal; WEXITSTATUS has a meaning only when
	// WIFEXITED holds.
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << emu::slurp(err);
	EXPECT_FALSE(fs::exists(dir / "stopped" / "P.verify")) << emu::slurp(err);
	std::vector<std::string> left;
	for (const auto &e : fs::directory_iterator(tmp))
		left.push_back(e.path().filename().string());
	EXPECT_TRUE(left.empty()) << "left in TMPDIR: " << testing::PrintToString(left);
}

} // namespace
