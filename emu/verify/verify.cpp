/* All cases of one program, each in its own thread and folder. */
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <mutex>
#include <sched.h>
#include <thread>

#include "judge_bochs.h"
#include "process.h"
#include "run_length.h"
#include "verify.h"

namespace verify {

namespace fs = std::filesystem;

namespace {

using Writes = emu::QemuCase::Writes;

struct Case {
	CaseInfo info;
	emu::QemuCase qemu; /* for QEMU's cases */
};

const char qemu_pc[] = "QEMU's PC (SeaBIOS)";
const char stand_in[] = "our DOS stand-in";
const char bios_mode2[] = "count 65536, mode 2, as QEMU's BIOS left it";

const Case cases[] = {
    {{"console", "QEMU", "standard output a console, counter 0 as QEMU's BIOS left it (mode 2)",
      "the whole run: port sequence, count, port B, the three lines as they are written, "
      "the 4000 ms wait, the 850.45 Hz tone, exit status 0",
      qemu_pc, stand_in, "console", bios_mode2},
     {true, false, Writes::normal}},
    {{"file", "QEMU", "standard output a file",
      "the same with standard output not a console: the lines reach DOS whole, in CR LF", qemu_pc,
      stand_in, "file", bios_mode2},
     {false, false, Writes::normal}},
    {{"counter0-mode3", "QEMU", "counter 0 in mode 3, count 0, as an IBM BIOS sets it",
      "the wait reads counter 0 right in mode 3, where it counts down by two", qemu_pc, stand_in,
      "console", "count 65536, mode 3, as an IBM BIOS sets it"},
     {true, true, Writes::normal}},
    {{"short-writes", "QEMU", "every write to standard output comes up one byte short",
      "a short write is noticed: the run completes and the exit status is 1", qemu_pc, stand_in,
      "console", bios_mode2},
     {true, false, Writes::short_by_one}},
    {{"counter0-fast-mode2", "QEMU",
      "counter 0 left at count 1193 (1 kHz) in mode 2, the BIOS's handler on every interrupt",
      "the wait lasts 4000 ms whatever counter 0 reloads (judged by the trace's clock)", qemu_pc,
      stand_in, "console", "count 1193 (1 kHz), mode 2, left by another program"},
     {true, false, Writes::normal, 1193, false, false}},
    {{"counter0-fast-mode3", "QEMU",
      "counter 0 left at count 1704 (700 Hz) in mode 3, the BIOS's handler on every interrupt",
      "the same in mode 3", qemu_pc, stand_in, "console",
      "count 1704 (700 Hz), mode 3, left by another program"},
     {true, true, Writes::normal, 1704, false, false}},
    {{"portb-on", "QEMU", "port B's bits 0 and 1 already set when the program starts",
      "the switch-off clears both the gate and the speaker bit", qemu_pc, stand_in, "console",
      bios_mode2},
     {true, false, Writes::normal, 0, true, false}},
    {{"dos-clobbers", "QEMU",
      "every INT 21h returns with the upper halves of the 32-bit registers changed",
      "the program keeps nothing in a register's upper half across a DOS call", qemu_pc, stand_in,
      "console", bios_mode2},
     {true, false, Writes::normal, 0, false, true}},
    {{"dosbox", "DOSBox",
      "standard output redirected to a file; run length against a program that exits at once",
      "another PC and DOS: three well-formed lines, counter 2 in mode 3, exit status 0, and "
      "a run 3.9 to 4.5 s longer than that of a program that exits at once",
      "DOSBox's PC", "DOSBox's own DOS", "file", "as DOSBox's BIOS left it (mode 3)"},
     {}},
    {{"bochs", "Bochs",
      "Bochs's own PC and BIOS, the stand-in from a floppy, standard output a console",
      "a third PC none of us wrote: three well-formed lines, counter 2 in mode 3, exit status 0, "
      "the tone as Bochs's speaker plays it",
      "Bochs's PC (its own BIOS)", stand_in, "console", "as Bochs's BIOS left it (mode 2)"},
     {}},
};

/* Emulators running at once: each keeps about two threads busy (its CPU
 * and its I/O) and a starved one's clock slips, so half the CPUs; but at
 * least two, or a two-CPU host would run the cases one by one. */
class Slots
{
public:
	explicit Slots(unsigned n) : all_(n), free_(n)
	{
	}
	unsigned all() const
	{
		return all_;
	}
	void take(unsigned n)
	{
		std::unique_lock<std::mutex> l(m_);
		cv_.wait(l, [this, n] { return free_ >= n; });
		free_ -= n;
	}
	void give(unsigned n)
	{
		std::lock_guard<std::mutex> l(m_);
		free_ += n;
		cv_.notify_all();
	}

private:
	std::mutex m_;
	std::condition_variable cv_;
	const unsigned all_;
	unsigned free_;
};

class Slot
{
public:
	Slot(Slots &s, unsigned n) : s_(&s), n_(n)
	{
		s.take(n);
	}
	~Slot()
	{
		s_->give(n_);
	}
	Slot(const Slot &) = delete;
	Slot &operator=(const Slot &) = delete;

private:
	Slots *s_;
	unsigned n_;
};

/* The CPUs this process may run on. */
unsigned cpus()
{
	cpu_set_t set;

	if (sched_getaffinity(0, sizeof(set), &set) == 0)
		return (unsigned)CPU_COUNT(&set);
	return std::max(1u, std::thread::hardware_concurrency());
}

double since(std::chrono::steady_clock::time_point t)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

CaseResult qemu_attempt(const Case &c, const fs::path &com, const fs::path &dir,
			const Options &options, bool &emulator_failed)
{
	emu::QemuOptions o;
	o.workdir = dir;
	o.timeout_seconds = options.timeout_seconds;
	o.keep_trace = options.keep_trace;
	emu::QemuRun run = emu::run_qemu(com, c.qemu, o);
	/* QEMU or the stand-in stopped before the program had any say */
	emulator_failed = !run.trace.started;
	return judge_qemu(c.qemu, run, emu::read_wav(run.wav));
}

/* The program on Bochs, which lets us see its output, exit status and sound. */
CaseResult bochs_attempt(const fs::path &com, const fs::path &dir, const Options &options,
			 bool &emulator_failed)
{
	CaseResult r = bochs_case(com, dir, options.timeout_seconds);
	emulator_failed = !r.ran;
	return r;
}

/* The program in DOSBox, between two runs of a program that exits at once. */
CaseResult dosbox_attempt(const fs::path &com, const fs::path &dir, const Options &options,
			  bool &emulator_failed)
{
	static const char quick[] = {'\xB8', '\x00', '\x4C', '\xCD',
				     '\x21'}; /* MOV AX,4C00h; INT 21h */
	fs::path quick_com = dir / "QUICK.COM";
	std::ofstream(quick_com, std::ios::binary).write(quick, sizeof(quick));

	auto run = [&](const fs::path &program, const char *sub) {
		emu::DosboxOptions o;
		o.workdir = dir / sub;
		o.timeout_seconds = options.timeout_seconds;
		return emu::run_dosbox(program, o);
	};
	emu::DosboxRun before = run(quick_com, "quick-before");
	if (!before.ran) {
		emulator_failed = true;
		CaseResult r = judge_dosbox(before);
		r.faults.clear();
		r.faults.push_back(
		    {"run", "DOSBox could not run a program that exits at once: " + before.error});
		return r;
	}
	emulator_failed = false;
	emu::DosboxRun main_run = run(com, "program");
	emu::DosboxRun after = run(quick_com, "quick-after");
	CaseResult r = judge_dosbox(main_run);
	if (!main_run.ran)
		return r;

	/* the program's own run, between the batch file's marks, leaves out
	 * DOSBox's start and end, which vary most on a busy host */
	auto length = [](const emu::DosboxRun &d) {
		return d.program_seconds >= 0 ? d.program_seconds : d.seconds;
	};
	judge_run_length(r, length(before), length(main_run), after.ran ? length(after) : -1);
	return r;
}

CaseResult run_case(const Case &c, const fs::path &com, const fs::path &dir, const Options &options,
		    Slots &slots)
{
	const int most_reruns = 2;
	CaseResult r;
	std::vector<Attempt> attempts;
	std::error_code ec;
	std::string emulator = c.info.emulator;

	fs::create_directories(dir, ec);
	for (;;) {
		bool emulator_failed = false;
		std::chrono::steady_clock::time_point t;
		{
			/* given back even if the run throws; a fast counter 0 leaves
			 * the wait no slack for a host that shares its CPUs with
			 * another emulator, so that case runs alone */
			Slot slot(slots, c.qemu.counter0_count ? slots.all() : 1);
			/* a case's time is its runs', not its wait for a slot */
			t = std::chrono::steady_clock::now();
			if (attempts.empty() && options.progress)
				options.progress->started(c.info.name);
			if (emulator == "DOSBox")
				r = dosbox_attempt(com, dir, options, emulator_failed);
			else if (emulator == "Bochs")
				r = bochs_attempt(com, dir, options, emulator_failed);
			else
				r = qemu_attempt(c, com, dir, options, emulator_failed);
		}
		/* the judge times the wait by counter 0's counts with the reload the case set */
		Verdict v = attempt_verdict(r, emulator_failed);
		std::string reason =
		    (int)attempts.size() < most_reruns ? rerun_reason(r, v, emulator_failed) : "";
		attempts.push_back({since(t), verdict_name(v), reason});
		if (reason.empty())
			break;
		if (options.progress)
			options.progress->rerun(c.info.name, reason, attempts.back().seconds);
	}
	r.name = c.info.name;
	r.setting = c.info.setting;
	r.dir = dir.string();
	r.attempts = attempts;
	r.seconds = 0;
	for (const Attempt &a : attempts)
		r.seconds += a.seconds;
	if (attempts.size() > 1)
		r.figures.push_back({"reruns_after_host_stall", (double)attempts.size() - 1, ""});
	return r;
}

} // namespace

const std::vector<CaseInfo> &case_table()
{
	static const std::vector<CaseInfo> table = [] {
		std::vector<CaseInfo> t;
		for (const Case &c : cases)
			t.push_back(c.info);
		return t;
	}();
	return table;
}

std::vector<std::string> case_names()
{
	std::vector<std::string> names;

	for (const Case &c : cases)
		names.push_back(c.info.name);
	return names;
}

const CaseInfo *find_case(const std::string &name)
{
	for (const Case &c : cases)
		if (name == c.info.name)
			return &c.info;
	return nullptr;
}

Verdict case_verdict(const CaseResult &c)
{
	if (c.attempts.empty())
		return c.ok() ? Verdict::holds : Verdict::could_not_judge;
	const std::string &o = c.attempts.back().outcome;
	return o == "holds"   ? Verdict::holds
	       : o == "fails" ? Verdict::fails
			      : Verdict::could_not_judge;
}

Verdict Record::verdict() const
{
	std::vector<Verdict> v;

	for (const CaseResult &c : cases)
		v.push_back(case_verdict(c));
	return overall(v);
}

Record verify_program(const fs::path &com_given, const Options &options)
{
	std::vector<const Case *> chosen;
	Record record;
	std::error_code ec;
	fs::path com = fs::absolute(com_given, ec).lexically_normal();
	fs::path dir = options.workdir;

	/* each case once, however often it is named: runs share its folder */
	for (const Case &c : cases)
		if (options.cases.empty() || std::find(options.cases.begin(), options.cases.end(),
						       c.info.name) != options.cases.end())
			chosen.push_back(&c);
	std::string error;
	if (dir.empty() && !emu::make_temp_dir("pitverify", dir, error))
		return record;
	dir = fs::absolute(dir, ec).lexically_normal();
	fs::create_directories(dir, ec);
	record.program = com.string();
	record.program_bytes = fs::file_size(com, ec);
	if (ec)
		record.program_bytes = 0;
	record.workdir = dir.string();
	record.page = (dir / "index.html").string();
	record.cases.resize(chosen.size());

	auto t = std::chrono::steady_clock::now();
	Slots slots(std::max(2u, cpus() / 2));
	std::vector<std::thread> threads;
	for (size_t i = 0; i < chosen.size(); i++)
		threads.emplace_back([&, i] {
			const CaseInfo &info = chosen[i]->info;
			CaseResult &r = record.cases[i];
			/* an exception leaving a thread would abort the whole verification */
			try {
				r = run_case(*chosen[i], com, dir / info.name, options, slots);
			} catch (const std::exception &e) {
				r = CaseResult{};
				r.name = info.name;
				r.setting = info.setting;
				r.emulator = info.emulator;
				r.dir = (dir / info.name).string();
				r.faults.push_back(
				    {"run",
				     std::string("the verifier failed on this case: ") + e.what()});
				r.attempts.push_back(
				    {0, verdict_name(Verdict::could_not_judge), ""});
			}
			if (options.progress)
				options.progress->ended(r.name, verdict_name(case_verdict(r)),
							r.seconds);
		});
	for (std::thread &th : threads)
		th.join();
	record.seconds = since(t);
	return record;
}

} // namespace verify
