/*
 * The same verdict on any host: QEMU keeps a clock of its own (-icount),
 * so pitverify's QEMU cases give the same verdicts and the same figures,
 * to the µs, every time, and on an idle host as on one loaded with twice
 * as many CPU hogs as it has CPUs (stress-ng, started and always stopped
 * here). DOSBox keeps the host's time and is left out; Bochs, on a clock
 * of its own, has its own test of two runs.
 */
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../temp_folder.h"
#include "process.h"
#include "verify.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

/* What a run says of its QEMU cases: each one's verdict and figures in µs. */
struct Outcome {
	int exit_status = -1;
	std::map<std::string, std::string> verdicts;
	std::map<std::string, std::map<std::string, long long>> figures;
};

std::vector<std::string> qemu_cases()
{
	std::vector<std::string> names;
	for (const verify::CaseInfo &c : verify::case_table())
		if (c.emulator == verify::Emulator::qemu)
			names.push_back(c.name);
	return names;
}

Outcome run_verify(const fs::path &com, const fs::path &dir, const std::vector<std::string> &cases)
{
	std::vector<std::string> argv = {PITVERIFY, "--workdir", (dir / "run").string(), "--json",
					 (dir / "record.json").string()};
	for (const std::string &c : cases) {
		argv.push_back("--case");
		argv.push_back(c);
	}
	argv.push_back(com.string());
	fs::create_directories(dir);
	Outcome o;
	o.exit_status = emu::run_process(argv, {}, dir / "verify.log", 600).exit_status;
	std::ifstream in(dir / "record.json");
	if (!in)
		return o;
	const json record = json::parse(in);
	for (const json &c : record["cases"]) {
		const std::string name = c["name"];
		o.verdicts[name] = c["verdict"];
		for (const json &f : c["figures"])
			o.figures[name][f["key"]] = std::llround(f["value"].get<double>() * 1000);
	}
	return o;
}

std::string differences(const Outcome &a, const Outcome &b)
{
	std::string d;
	if (a.exit_status != b.exit_status)
		d += "exit status " + std::to_string(a.exit_status) + " and " +
		     std::to_string(b.exit_status) + "\n";
	for (const auto &[name, v] : a.verdicts)
		if (b.verdicts.count(name) == 0 || b.verdicts.at(name) != v)
			d += name + ": verdict " + v + " and " +
			     (b.verdicts.count(name) ? b.verdicts.at(name) : "none") + "\n";
	for (const auto &[name, figures] : a.figures)
		for (const auto &[key, v] : figures) {
			auto other =
			    b.figures.count(name) ? b.figures.at(name) : decltype(figures){};
			if (other.count(key) == 0 || other.at(key) != v)
				d += name + ": " + key + " " + std::to_string(v) + " and " +
				     (other.count(key) ? std::to_string(other.at(key)) : "none") +
				     " (thousandths)\n";
		}
	return d;
}

/* stress-ng's CPU hogs, in a process group of their own, stopped on any exit */
class Load
{
public:
	explicit Load(unsigned hogs)
	{
		pid_ = fork();
		if (pid_ == 0) {
			setpgid(0, 0);
			const std::string n = std::to_string(hogs);
			execlp("stress-ng", "stress-ng", "--cpu", n.c_str(), "--timeout", "900s",
			       "--quiet", (char *)nullptr);
			_exit(127);
		}
		if (pid_ > 0)
			setpgid(pid_, pid_);
		sleep(1); /* let the hogs start */
	}
	~Load()
	{
		if (pid_ <= 0)
			return;
		kill(-pid_, SIGKILL);
		waitpid(pid_, nullptr, 0);
	}
	bool started() const
	{
		int status;
		return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
	}
	Load(const Load &) = delete;
	Load &operator=(const Load &) = delete;

private:
	pid_t pid_ = -1;
};

unsigned cpus()
{
	cpu_set_t set;
	return sched_getaffinity(0, sizeof(set), &set) == 0 ? (unsigned)CPU_COUNT(&set) : 2;
}

class SameVerdict : public InTempDir<>
{
};

/* One case three times at once: the same figures each time (the slow
 * 386's, whose runs are the shortest on the host). */
TEST_F(SameVerdict, ThreeRunsOfOneCaseGiveTheSameFigures)
{
	std::vector<std::future<Outcome>> runs;
	runs.reserve(3);
	for (int i = 0; i < 3; i++)
		runs.push_back(std::async(std::launch::async, [this, i] {
			return run_verify(PITDEMO_COM, dir / std::to_string(i), {"386-console"});
		}));
	Outcome first = runs[0].get();
	ASSERT_EQ(first.figures.count("386-console"), 1u) << emu::slurp(dir / "0" / "verify.log");
	EXPECT_GT(first.figures["386-console"].count("wait_ms"), 0u);
	for (size_t i = 1; i < runs.size(); i++)
		EXPECT_EQ(differences(first, runs[i].get()), "") << "run " << i + 1;
}

struct Program {
	const char *what, *com;
};

/* Idle, then loaded: the same verdict and QEMU figures, for the program
 * and two faulty builds (one with a wait fault, one without). Prints the
 * wait of each case side by side. */
TEST_F(SameVerdict, OnAnIdleHostAndALoadedOne)
{
	const Program programs[] = {
	    {"PITDEMO.COM", PITDEMO_COM},
	    {"a wait that forgets mode 3", PATCHED_DIR "/mode3/MODE3.COM"},
	    {"a rounded count", PATCHED_DIR "/count/COUNT.COM"},
	};
	const std::vector<std::string> cases = qemu_cases();
	std::vector<Outcome> idle, loaded;
	for (const Program &p : programs)
		idle.push_back(run_verify(p.com, dir / "idle" / fs::path(p.com).stem(), cases));
	{
		Load load(2 * cpus());
		ASSERT_TRUE(load.started()) << "stress-ng did not start";
		for (const Program &p : programs)
			loaded.push_back(
			    run_verify(p.com, dir / "loaded" / fs::path(p.com).stem(), cases));
	}
	for (size_t i = 0; i < idle.size(); i++) {
		std::printf("%s: exit status %d idle, %d loaded (%u hogs)\n", programs[i].what,
			    idle[i].exit_status, loaded[i].exit_status, 2 * cpus());
		for (const std::string &c : cases)
			std::printf("  %-20s %-6s %10.3f ms idle   %-6s %10.3f ms loaded\n",
				    c.c_str(), idle[i].verdicts[c].c_str(),
				    idle[i].figures[c]["wait_ms"] / 1000.0,
				    loaded[i].verdicts[c].c_str(),
				    loaded[i].figures[c]["wait_ms"] / 1000.0);
		EXPECT_NE(idle[i].exit_status, 2) << programs[i].what;
		EXPECT_EQ(idle[i].verdicts.size(), cases.size()) << programs[i].what;
		EXPECT_EQ(differences(idle[i], loaded[i]), "") << programs[i].what;
	}
	EXPECT_EQ(idle[1].exit_status, 1) << "the wait that forgets mode 3 is rejected";
	EXPECT_EQ(idle[1].verdicts["counter0-mode3"], "fails");
	EXPECT_EQ(idle[2].exit_status, 1) << "the rounded count is rejected";
	EXPECT_EQ(idle[2].verdicts["console"], "fails");
}

} // namespace
