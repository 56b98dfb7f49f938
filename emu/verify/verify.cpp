/* All cases of one program, each in its own thread and folder. */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <sched.h>
#include <thread>

#include "process.h"
#include "verify.h"

namespace verify {

namespace fs = std::filesystem;

namespace {

struct Case {
	const char *name;
	const char *setting;
	bool dosbox;
	emu::QemuCase qemu;
};

const Case cases[] = {
    {"console",
     "standard output a console, counter 0 as QEMU's BIOS left it (mode 2)",
     false,
     {true, false, emu::QemuCase::Writes::normal}},
    {"file", "standard output a file", false, {false, false, emu::QemuCase::Writes::normal}},
    {"counter0-mode3",
     "counter 0 in mode 3, count 0, as an IBM BIOS sets it",
     false,
     {true, true, emu::QemuCase::Writes::normal}},
    {"short-writes",
     "every write to standard output comes up one byte short",
     false,
     {true, false, emu::QemuCase::Writes::short_by_one}},
    {"dosbox", "DOSBox, standard output redirected to a file", true, {}},
};

/* Emulators running at once: each keeps about two threads busy (its CPU
 * and its I/O) and a starved one's clock slips, so half the CPUs; but at
 * least two, or a two-CPU host would run the cases one by one. */
class Slots
{
public:
	explicit Slots(unsigned n) : free_(n)
	{
	}
	void take()
	{
		std::unique_lock<std::mutex> l(m_);
		cv_.wait(l, [this] { return free_ > 0; });
		free_--;
	}
	void give()
	{
		std::lock_guard<std::mutex> l(m_);
		free_++;
		cv_.notify_one();
	}

private:
	std::mutex m_;
	std::condition_variable cv_;
	unsigned free_;
};

class Slot
{
public:
	explicit Slot(Slots &s) : s_(&s)
	{
		s.take();
	}
	~Slot()
	{
		give();
	}
	Slot(const Slot &) = delete;
	Slot &operator=(const Slot &) = delete;
	void give()
	{
		if (s_)
			s_->give();
		s_ = nullptr;
	}

private:
	Slots *s_;
};

/* The CPUs this process may run on. */
unsigned cpus()
{
	cpu_set_t set;

	if (sched_getaffinity(0, sizeof(set), &set) == 0)
		return (unsigned)CPU_COUNT(&set);
	return std::max(1u, std::thread::hardware_concurrency());
}

CaseResult run_case(const Case &c, const fs::path &com, const fs::path &dir, const Options &options,
		    Slots &slots)
{
	CaseResult r;
	std::error_code ec;
	int reruns = 0;

	fs::create_directories(dir, ec);
	for (;;) {
		Slot slot(slots); /* given back even if the run throws */
		if (c.dosbox) {
			emu::DosboxOptions o;
			o.workdir = dir;
			o.timeout_seconds = options.timeout_seconds;
			r = judge_dosbox(emu::run_dosbox(com, o));
		} else {
			emu::QemuOptions o;
			o.workdir = dir;
			o.timeout_seconds = options.timeout_seconds;
			o.keep_trace = options.keep_trace;
			emu::QemuRun run = emu::run_qemu(com, c.qemu, o);
			r = judge_qemu(c.qemu, run, emu::read_wav(run.wav));
		}
		slot.give();
		if (c.dosbox || reruns == 2 || !only_timing_faults(r) || !host_stalled(r))
			break;
		reruns++;
	}
	r.name = c.name;
	r.setting = c.setting;
	if (reruns)
		r.figures.push_back({"reruns_after_host_stall", (double)reruns, ""});
	return r;
}

} // namespace

/*
 * QEMU's PC keeps real time: when the host stops its CPU thread for a
 * while, counter 0 runs on unseen and sound goes missing. Such a run
 * shows it: a long gap between two polls of the counter, or counts and
 * trace clock that disagree. Only then is a timing fault not surely the
 * program's; and a wait timed on another clock can only be run again.
 */
bool host_stalled(const CaseResult &r)
{
	const Figure *gap = r.figure("counter0_longest_gap_ms");
	const Figure *counts = r.figure("wait_ms_counter0");
	const Figure *clock = r.figure("wait_ms_trace_clock");

	if (!counts) /* timed on another clock: the trace's clock alone can't tell */
		return true;
	if (gap && gap->value > 3)
		return true;
	return counts && clock && std::fabs(counts->value - clock->value) > 1;
}

bool only_timing_faults(const CaseResult &r)
{
	for (const Fault &f : r.faults)
		if (f.code != "wait" && f.code != "tone_length" && f.code != "tone")
			return false;
	return !r.faults.empty();
}

bool Record::ok() const
{
	for (const CaseResult &c : cases)
		if (!c.ok())
			return false;
	return !cases.empty();
}

std::vector<std::string> case_names()
{
	std::vector<std::string> names;

	for (const Case &c : cases)
		names.push_back(c.name);
	return names;
}

Record verify_program(const fs::path &com, const Options &options)
{
	std::vector<const Case *> chosen;
	Record record;
	fs::path dir = options.workdir;

	/* each case once, however often it is named: runs share its folder */
	for (const Case &c : cases)
		if (std::find(options.cases.begin(), options.cases.end(), c.name) !=
		    options.cases.end())
			chosen.push_back(&c);
	if (options.cases.empty())
		for (const Case &c : cases)
			chosen.push_back(&c);
	std::string error;
	if (dir.empty() && !emu::make_temp_dir("pitverify", dir, error))
		return record;
	record.program = com.string();
	record.workdir = dir.string();
	record.cases.resize(chosen.size());

	auto t = std::chrono::steady_clock::now();
	Slots slots(std::max(2u, cpus() / 2));
	std::vector<std::thread> threads;
	for (size_t i = 0; i < chosen.size(); i++)
		threads.emplace_back([&, i] {
			/* an exception leaving a thread would abort the whole verification */
			try {
				record.cases[i] = run_case(*chosen[i], com, dir / chosen[i]->name,
							   options, slots);
			} catch (const std::exception &e) {
				CaseResult &r = record.cases[i];
				r = CaseResult{};
				r.name = chosen[i]->name;
				r.setting = chosen[i]->setting;
				r.emulator = chosen[i]->dosbox ? "DOSBox" : "QEMU";
				r.faults.push_back(
				    {"run",
				     std::string("the verifier failed on this case: ") + e.what()});
			}
		});
	for (std::thread &th : threads)
		th.join();
	record.seconds =
	    std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
	return record;
}

} // namespace verify
