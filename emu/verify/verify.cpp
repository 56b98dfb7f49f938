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

/* QEMU keeps a clock of its own (-icount): 2^shift ns per instruction,
 * whatever the host does. Most cases run at a fast 386's speed, which
 * keeps each run quick (about 3.5 s); the slow-386 cases at a 386SX's. */
#define SHIFT_FAST 8
#define SHIFT_386 9
#define TEXT_OF(x) #x
#define TEXT(x) TEXT_OF(x)
#define SPEED_FAST                                                                                 \
	"; a fast 386's speed, about 3.9 M instructions a second (-icount shift=" TEXT(            \
	    SHIFT_FAST) ")"
#define SPEED_386                                                                                  \
	"; a slow 386's speed, about 2 M instructions a second (-icount shift=" TEXT(SHIFT_386) ")"
#define QEMU_PC "QEMU's PC (SeaBIOS)"
const unsigned shift_fast = SHIFT_FAST, shift_386 = SHIFT_386;
/* the speeds the texts give, in instructions a second */
static_assert(((1000000000 >> SHIFT_FAST) + 50000) / 100000 == 39 &&
	      ((1000000000 >> SHIFT_386) + 500000) / 1000000 == 2);
const char stand_in[] = "our DOS stand-in";
const char bios_mode2[] = "count 65536, mode 2, as QEMU's BIOS left it";
const char bios_mode3[] = "count 65536, mode 3, as an IBM BIOS sets it";
const char count_65000[] = "count 65000 (18.4 Hz), mode 2, left by another program";
const char count_60000[] = "count 60000 (19.9 Hz), mode 3, left by another program";
const char count_3000[] = "count 3000 (398 Hz), mode 2, left by another program";

/* A QEMU case by how it differs from the plain one: standard output a
 * console, counter 0 as QEMU's BIOS left it (mode 2, count 65536), DOS's
 * writes whole, port B's low bits clear, at a fast 386's speed. */
class Qemu
{
public:
	Qemu &into_file()
	{
		c_.console = false;
		return *this;
	}
	Qemu &counter0_mode3()
	{
		c_.counter0_mode3 = true;
		return *this;
	}
	/* counter 0 reloading `count`, in mode 2 or, with counter0_mode3, 3 */
	Qemu &counter0_count(uint32_t count)
	{
		c_.counter0_count = count;
		return *this;
	}
	Qemu &writes_short_by_one()
	{
		c_.writes = Writes::short_by_one;
		return *this;
	}
	Qemu &portb_on()
	{
		c_.portb_on = true;
		return *this;
	}
	Qemu &dos_clobbers_high()
	{
		c_.dos_clobbers_high = true;
		return *this;
	}
	Qemu &slow_386()
	{
		c_.icount_shift = shift_386;
		return *this;
	}
	operator emu::QemuCase() const
	{
		return c_;
	}

private:
	emu::QemuCase c_ = [] {
		emu::QemuCase c;
		c.icount_shift = shift_fast;
		return c;
	}();
};

Qemu qemu()
{
	return {};
}

const Case cases[] = {
    {{"console", Emulator::qemu,
      "standard output a console, counter 0 as QEMU's BIOS left it (mode 2)" SPEED_FAST,
      "the whole run: port sequence, count, port B, the three lines as they are written, "
      "the 4000 ms wait, the 850.45 Hz tone, exit status 0",
      QEMU_PC SPEED_FAST, stand_in, "console", bios_mode2},
     qemu()},
    {{"file", Emulator::qemu, "standard output a file" SPEED_FAST,
      "the same with standard output not a console: the lines reach DOS whole, in CR LF",
      QEMU_PC SPEED_FAST, stand_in, "file", bios_mode2},
     qemu().into_file()},
    {{"counter0-mode3", Emulator::qemu,
      "counter 0 in mode 3, count 0, as an IBM BIOS sets it" SPEED_FAST,
      "the wait reads counter 0 right in mode 3, where it counts down by two", QEMU_PC SPEED_FAST,
      stand_in, "console", bios_mode3},
     qemu().counter0_mode3()},
    /* these three also leave counter 0 at counts far from those of the
     * others (just under 65536, a few thousand, tens of thousands), so
     * that a wait that takes a period it has not measured (every one near
     * 65536 as 65536) fails, at no run's cost */
    {{"short-writes", Emulator::qemu,
      "every write to standard output comes up one byte short; counter 0 left at count "
      "65000 (18.4 Hz) in mode 2, the BIOS's handler on every interrupt" SPEED_FAST,
      "a short write is noticed: the run completes and the exit status is 1; the wait tells "
      "a period just under the BIOS's 65536 from it",
      QEMU_PC SPEED_FAST, stand_in, "console", count_65000},
     qemu().writes_short_by_one().counter0_count(65000)},
    {{"counter0-fast-mode2", Emulator::qemu,
      "counter 0 left at count 1193 (1 kHz) in mode 2, the BIOS's handler on every "
      "interrupt" SPEED_FAST,
      "the wait lasts 4000 ms whatever counter 0 reloads: never early, and late by at most "
      "the BIOS's handler's time at each interrupt (measured from the run) and 1 ms",
      QEMU_PC SPEED_FAST, stand_in, "console",
      "count 1193 (1 kHz), mode 2, left by another program"},
     qemu().counter0_count(1193)},
    {{"counter0-fast-mode3", Emulator::qemu,
      "counter 0 left at count 1704 (700 Hz) in mode 3, the BIOS's handler on every "
      "interrupt" SPEED_FAST,
      "the same in mode 3", QEMU_PC SPEED_FAST, stand_in, "console",
      "count 1704 (700 Hz), mode 3, left by another program"},
     qemu().counter0_mode3().counter0_count(1704)},
    {{"portb-on", Emulator::qemu,
      "port B's bits 0 and 1 already set when the program starts; counter 0 left at count "
      "60000 (19.9 Hz) in mode 3, the BIOS's handler on every interrupt" SPEED_FAST,
      "the switch-off clears both the gate and the speaker bit; the wait measures a period "
      "of tens of thousands of counts, 8 % short of the BIOS's",
      QEMU_PC SPEED_FAST, stand_in, "console", count_60000},
     qemu().portb_on().counter0_mode3().counter0_count(60000)},
    {{"dos-clobbers", Emulator::qemu,
      "every INT 21h returns with the upper halves of the 32-bit registers changed, by "
      "another value each call; counter 0 left at count 3000 (398 Hz) in mode 2, the BIOS's "
      "handler on every interrupt" SPEED_FAST,
      "the program keeps nothing in a register's upper half across DOS calls; the wait "
      "measures a period of a few thousand counts",
      QEMU_PC SPEED_FAST, stand_in, "console", count_3000},
     qemu().dos_clobbers_high().counter0_count(3000)},
    {{"386-console", Emulator::qemu,
      "standard output a console, counter 0 as QEMU's BIOS left it (mode 2)" SPEED_386,
      "the whole run on a slow PC, where polls are far apart and IRQ 0's handler hides the "
      "top counts: the 4000 ms wait within 1 ms, never early",
      QEMU_PC SPEED_386, stand_in, "console", bios_mode2},
     qemu().slow_386()},
    {{"386-file", Emulator::qemu,
      "standard output a file, counter 0 as QEMU's BIOS left it (mode 2)" SPEED_386,
      "the same into a file", QEMU_PC SPEED_386, stand_in, "file", bios_mode2},
     qemu().into_file().slow_386()},
    {{"386-mode3-console", Emulator::qemu,
      "standard output a console, counter 0 in mode 3 as an IBM BIOS sets it" SPEED_386,
      "the wait in mode 3 on a slow PC", QEMU_PC SPEED_386, stand_in, "console", bios_mode3},
     qemu().counter0_mode3().slow_386()},
    {{"386-mode3-file", Emulator::qemu,
      "standard output a file, counter 0 in mode 3 as an IBM BIOS sets it" SPEED_386,
      "the same into a file", QEMU_PC SPEED_386, stand_in, "file", bios_mode3},
     qemu().into_file().counter0_mode3().slow_386()},
    {{"dosbox", Emulator::dosbox,
      "standard output redirected to a file; run length against a program that exits at once",
      "another PC and DOS: three well-formed lines, counter 2 in mode 3, exit status 0, and "
      "a run 3.85 to 4.5 s longer than that of a program that exits at once",
      "DOSBox's PC (the host's time)", "DOSBox's own DOS", "file",
      "as DOSBox's BIOS left it (mode 3)"},
     {}},
    {{"bochs", Emulator::bochs,
      "Bochs's own PC and BIOS, the stand-in from a floppy, standard output a console",
      "a third PC none of us wrote: three well-formed lines, counter 2 in mode 3, exit status 0, "
      "the tone as Bochs's speaker plays it and as long as the wait, by Bochs's clock",
      "Bochs's PC (its own BIOS; its own clock, 4 M instructions a second)", stand_in, "console",
      "as Bochs's BIOS left it (mode 2)"},
     {}},
};

/* Emulators running at once: each keeps about two threads busy (its CPU
 * and its I/O), so half the CPUs; but at least two, or a two-CPU host
 * would run the cases one by one. DOSBox keeps the host's time. */
class Slots
{
public:
	explicit Slots(unsigned n) : free_(n)
	{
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

/* Whether the program ends, known from the first QEMU case before the
 * others run: the first runs while the other QEMU cases wait (the other
 * emulators go on). QEMU logs a line a port access; a run that does not
 * end, or that passes the trace's limit (a poll loop's 10 s would log
 * some 20 M lines), is stopped and judged as such. Then each other QEMU
 * case is first run without its reads (a second, where a poll loop traced
 * in full takes some): still running at the PC's time limit, it fails as
 * the hang, naming the case that showed it; one that ends is traced and
 * judged. A sound program costs no run more. */
class QemuGate
{
public:
	/* Before a QEMU case takes its slot: whether it is the one to look. */
	bool wait_or_look()
	{
		std::unique_lock<std::mutex> l(m_);
		if (state_ == State::unknown) {
			state_ = State::looking;
			return true;
		}
		cv_.wait(l, [this] { return state_ != State::looking; });
		return false;
	}
	/* What the look showed: the case that did not end, and what it
	 * showed in words; "": the program ends, or it could not tell. */
	void tell(const std::string &hung_case, const std::string &shown = "")
	{
		std::lock_guard<std::mutex> l(m_);
		if (state_ != State::looking)
			return;
		hung_ = hung_case;
		shown_ = shown;
		state_ = State::known;
		cv_.notify_all();
	}
	/* The case that did not end, or "". */
	std::string hung() const
	{
		std::lock_guard<std::mutex> l(m_);
		return hung_;
	}
	/* What it showed: "that it does not end". */
	std::string shown() const
	{
		std::lock_guard<std::mutex> l(m_);
		return shown_;
	}

private:
	enum class State { unknown, looking, known };
	mutable std::mutex m_;
	std::condition_variable cv_;
	State state_ = State::unknown;
	std::string hung_, shown_;
};

/* Tells the gate "it ends" on any way out of the look it did not tell. */
class Look
{
public:
	Look(QemuGate &g, bool looking) : g_(looking ? &g : nullptr)
	{
	}
	~Look()
	{
		if (g_)
			g_->tell("");
	}
	Look(const Look &) = delete;
	Look &operator=(const Look &) = delete;

private:
	QemuGate *g_;
};

CaseResult untraced_hang(const emu::QemuCase &c, const emu::QemuRun &run, const QemuGate &gate)
{
	CaseResult r;

	take_qemu_run(c, run, r);
	r.faults.push_back({FaultCode::run,
			    run.error + "; its port accesses were not traced: case " + gate.hung() +
				" had already shown " + gate.shown(),
			    run.stopped_us});
	return r;
}

CaseResult qemu_attempt(const Case &c, const fs::path &com, const fs::path &dir,
			const Options &options, QemuGate &gate, bool looking, bool &emulator_failed)
{
	emu::QemuOptions o;
	o.workdir = dir;
	o.timeout_seconds = options.timeout_seconds;
	o.keep_trace = options.keep_trace;
	if (!looking && !gate.hung().empty()) {
		emu::QemuOptions quick = o;
		quick.trace_reads = false;
		quick.keep_trace = false;
		emu::QemuRun run = emu::run_qemu(com, c.qemu, quick);
		emulator_failed = !run.trace.started;
		/* past the trace's limit without its reads: with them too */
		if (run.trace.end == emu::End::accesses_without_end)
			return judge_qemu(c.qemu, std::move(run), emu::Sound{});
		if (run.stopped_us >= 0 && run.trace.started)
			return untraced_hang(c.qemu, run, gate);
	}
	emu::QemuRun run = emu::run_qemu(com, c.qemu, o);
	/* QEMU or the stand-in stopped before the program had any say */
	emulator_failed = !run.trace.started;
	if (looking && run.trace.started && run.stopped_us >= 0)
		gate.tell(c.info.name, "that it does not end");
	else if (looking && run.trace.started && run.trace.end == emu::End::accesses_without_end)
		gate.tell(c.info.name, "that it accesses ports without end");
	else if (looking)
		gate.tell(""); /* the others go on while this one is judged */
	emu::Sound sound = emu::read_wav(run.wav);
	return judge_qemu(c.qemu, std::move(run), sound);
}

/* The program on Bochs, which lets us see its output, exit status and sound. */
CaseResult bochs_attempt(const fs::path &com, const fs::path &dir, const Options &options,
			 bool &emulator_failed)
{
	/* a hang stopped by the PC's clock, as on QEMU (--timeout 0: that alone) */
	const int limit = options.timeout_seconds > 0
			      ? std::min(options.timeout_seconds, emu::guest_limit_seconds())
			      : emu::guest_limit_seconds();
	CaseResult r = bochs_case(com, dir, limit);
	emulator_failed = !r.ran;
	return r;
}

/* How much longer than the longest sound run DOSBox lets a program run
 * before it is taken for a hang, for a busy host. */
const double dosbox_hang_margin_s = 4;

/* The program in DOSBox, between two runs of a program that exits at once. */
CaseResult dosbox_attempt(const fs::path &com, const fs::path &dir, const Options &options,
			  bool &emulator_failed)
{
	static const char quick[] = {'\xB8', '\x00', '\x4C', '\xCD',
				     '\x21'}; /* MOV AX,4C00h; INT 21h */
	fs::path quick_com = dir / "QUICK.COM";
	std::ofstream(quick_com, std::ios::binary).write(quick, sizeof(quick));

	/* the program's run from its start: a sound one's, and room for a
	 * busy host; a hang is stopped there, not at the host's limit */
	double program_limit = 0;
	auto run = [&](const fs::path &program, const char *sub) {
		emu::DosboxOptions o;
		o.workdir = dir / sub;
		o.timeout_seconds = options.timeout_seconds;
		o.output_limit = emu::writes_limit();
		o.program_limit_seconds = program_limit;
		return emu::run_dosbox(program, o);
	};
	auto length = [](const emu::DosboxRun &d) {
		return d.program_seconds >= 0 ? d.program_seconds : d.seconds;
	};
	emu::DosboxRun before = run(quick_com, "quick-before");
	if (!before.ran) {
		emulator_failed = true;
		CaseResult r = judge_dosbox(before);
		r.faults.clear();
		r.faults.push_back(
		    {FaultCode::run,
		     "DOSBox could not run a program that exits at once: " + before.error});
		return r;
	}
	emulator_failed = false;
	program_limit = length(before) + run_length_max_s + dosbox_hang_margin_s;
	emu::DosboxRun main_run = run(com, "program");
	emu::DosboxRun after = run(quick_com, "quick-after");
	CaseResult r = judge_dosbox(main_run);
	if (!main_run.ran && !main_run.hung)
		return r;

	/* the program's own run, between the batch file's marks, leaves out
	 * DOSBox's start and end, which vary most on a busy host */
	judge_run_length(r, length(before), main_run.hung ? -1 : length(main_run),
			 after.ran ? length(after) : -1);
	return r;
}

CaseResult run_case(const Case &c, const fs::path &com, const fs::path &dir, const Options &options,
		    Slots &slots, QemuGate &gate)
{
	const int most_reruns = 2;
	CaseResult r;
	std::vector<Attempt> attempts;
	std::error_code ec;
	const Emulator emulator = c.info.emulator;

	fs::create_directories(dir, ec);
	/* a QEMU case waits, holding no slot, while another looks whether the program ends */
	const bool looking = emulator == Emulator::qemu && gate.wait_or_look();
	Look look(gate, looking);
	for (;;) {
		bool emulator_failed = false;
		std::chrono::steady_clock::time_point t;
		{
			/* given back even if the run throws */
			Slot slot(slots, 1);
			/* a case's time is its runs', not its wait for a slot */
			t = std::chrono::steady_clock::now();
			if (attempts.empty() && options.progress)
				options.progress->started(c.info.name);
			if (emulator == Emulator::dosbox)
				r = dosbox_attempt(com, dir, options, emulator_failed);
			else if (emulator == Emulator::bochs)
				r = bochs_attempt(com, dir, options, emulator_failed);
			else
				r = qemu_attempt(c, com, dir, options, gate,
						 looking && attempts.empty(), emulator_failed);
		}
		Verdict v = attempt_verdict(r, emulator_failed);
		std::string reason =
		    (int)attempts.size() < most_reruns ? rerun_reason(r, v, emulator_failed) : "";
		attempts.push_back({since(t), v, reason});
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
		r.set(Fig::reruns_after_host_stall, (double)attempts.size() - 1);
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

const emu::QemuCase *qemu_setup(const std::string &name)
{
	for (const Case &c : cases)
		if (name == c.info.name && c.info.emulator == Emulator::qemu)
			return &c.qemu;
	return nullptr;
}

Verdict case_verdict(const CaseResult &c)
{
	if (c.attempts.empty())
		return c.ok() ? Verdict::holds : Verdict::could_not_judge;
	return c.attempts.back().verdict;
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
	QemuGate gate;
	std::vector<std::thread> threads;
	for (size_t i = 0; i < chosen.size(); i++)
		threads.emplace_back([&, i] {
			const CaseInfo &info = chosen[i]->info;
			CaseResult &r = record.cases[i];
			/* an exception leaving a thread would abort the whole verification */
			try {
				r = run_case(*chosen[i], com, dir / info.name, options, slots,
					     gate);
			} catch (const std::exception &e) {
				r = CaseResult{};
				r.name = info.name;
				r.setting = info.setting;
				r.emulator = info.emulator;
				r.dir = (dir / info.name).string();
				r.faults.push_back(
				    {FaultCode::run,
				     std::string("the verifier failed on this case: ") + e.what()});
				r.attempts.push_back({0, Verdict::could_not_judge, ""});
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
