/*
 * The emulator harnesses as a user meets them: any path, refusals that
 * leave nothing behind, two runs at once, a missing emulator, the DOS
 * stand-in's settings taking effect, and the tools' exit statuses.
 */
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "../../hw/hex.h"
#include "dosbox.h"
#include "process.h"
#include "qemu.h"
#include "standin.h"
#include "test_name.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;

const char exit3[] = "\xb8\x03\x4c\xcd\x21"; /* AX=4C03h, INT 21h */

void write_file(const fs::path &p, const std::string &bytes)
{
	std::ofstream(p, std::ios::binary) << bytes;
}

/* A private folder with a .COM in it that ends at once with return code
 * 3, and TMPDIR pointed at a folder of its own to see what is left. */
class Harness : public testing::Test
{
protected:
	void SetUp() override
	{
		std::string error;
		ASSERT_TRUE(emu::make_temp_dir("harness-test", dir, error)) << error;
		com = dir / "EXIT3.COM";
		write_file(com, exit3);
		tmp = dir / "tmp";
		fs::create_directories(tmp);
		set_env("TMPDIR", tmp.string());
	}
	void TearDown() override
	{
		fs::remove_all(dir);
	}
	/* Sets an environment variable for this test only. */
	void set_env(const char *name, const std::string &value)
	{
		const char *old = std::getenv(name);
		saved.push_back({name, old ? old : "", old != nullptr});
		setenv(name, value.c_str(), 1);
	}
	~Harness() override
	{
		for (auto it = saved.rbegin(); it != saved.rend(); ++it)
			if (it->had)
				setenv(it->name, it->value.c_str(), 1);
			else
				unsetenv(it->name);
	}
	/* What a run left in the temporary folder: nothing, if all is well. */
	std::string left_behind() const
	{
		std::string names;
		for (const auto &e : fs::directory_iterator(tmp))
			names += e.path().filename().string() + " ";
		return names;
	}

	fs::path dir, com, tmp;
	struct Saved {
		const char *name;
		std::string value;
		bool had;
	};
	std::vector<Saved> saved;
};

/* One run on either harness, as the caller sees it. */
struct Ran {
	bool ran;
	int exit_status;
	std::string error;
};

Ran run_on(bool dosbox, const fs::path &com, const fs::path &workdir = {})
{
	if (dosbox) {
		emu::DosboxOptions o;
		o.workdir = workdir;
		emu::DosboxRun r = emu::run_dosbox(com, o);
		return {r.ran, r.exit_status, r.error};
	}
	emu::QemuOptions o;
	o.workdir = workdir;
	emu::QemuRun r = emu::run_qemu(com, emu::QemuCase{}, o);
	return {r.ran && r.trace.end == emu::End::exit, r.trace.code, r.error};
}

TEST_F(Harness, AnyPathWorksForTheProgramAndTheWorkdir)
{
	const std::string names[] = {
	    "a%20b %s %n",		 /* QEMU's -D takes % as a template */
	    "q\"uote 'and' back\\slash", /* DOSBox's MOUNT takes a path in quotes */
	    "пробел и ünï",
	    std::string(200, 'x') + "/" + std::string(200, 'y'), /* 400 characters */
	};
	for (const std::string &name : names) {
		fs::path d = dir / name;
		fs::create_directories(d);
		fs::path p = d / "p q,r.com";
		fs::copy_file(com, p);
		for (bool dosbox : {false, true}) {
			SCOPED_TRACE((dosbox ? "DOSBox, " : "QEMU, ") + name);
			Ran r = run_on(dosbox, p, d / "work,%d");
			ASSERT_TRUE(r.ran) << r.error;
			EXPECT_EQ(r.exit_status, 3);
			EXPECT_TRUE(
			    fs::exists(d / "work,%d" / (dosbox ? "RC.TXT" : "speaker.wav")));
		}
	}
	EXPECT_EQ(left_behind(), "");
}

TEST_F(Harness, RefusesWhatIsNoProgramAndLeavesNothing)
{
	const struct {
		const char *what;
		std::string bytes; /* the file's, when it is one */
		const char *error; /* what the refusal says */
	} cases[] = {
	    {"missing", "", "no such file"},
	    {"a folder", "", "not a regular file"},
	    {"empty", "", "empty"},
	    {"65281 bytes", std::string(65281, '\x90'), "more than 65280 bytes"},
	};
	for (const auto &k : cases) {
		fs::path p = dir / (std::string(k.what) + ".com");
		if (k.what == std::string("a folder"))
			fs::create_directories(p);
		else if (k.what != std::string("missing"))
			write_file(p, k.bytes);
		for (bool dosbox : {false, true}) {
			SCOPED_TRACE(std::string(dosbox ? "DOSBox, " : "QEMU, ") + k.what);
			Ran r = run_on(dosbox, p, dir / "work");
			EXPECT_FALSE(r.ran);
			EXPECT_NE(r.error.find(k.error), std::string::npos) << r.error;
		}
	}
	EXPECT_EQ(left_behind(), "");
	EXPECT_FALSE(fs::exists(dir / "work"));
}

TEST_F(Harness, TakesTheLargestProgram)
{
	std::string bytes(emu::max_com_bytes, '\0');
	std::copy(std::begin(exit3), std::end(exit3) - 1, bytes.begin());
	write_file(com, bytes);
	for (bool dosbox : {false, true}) {
		SCOPED_TRACE(dosbox ? "DOSBox" : "QEMU");
		Ran r = run_on(dosbox, com);
		ASSERT_TRUE(r.ran) << r.error;
		EXPECT_EQ(r.exit_status, 3);
	}
	EXPECT_EQ(left_behind(), "");
}

TEST_F(Harness, TwoRunsOfOneProgramAtOnceDoNotMeet)
{
	for (bool dosbox : {false, true}) {
		SCOPED_TRACE(dosbox ? "DOSBox" : "QEMU");
		Ran a{}, b{};
		std::thread other([&] { a = run_on(dosbox, com); });
		b = run_on(dosbox, com);
		other.join();
		for (const Ran &r : {a, b}) {
			EXPECT_TRUE(r.ran) << r.error;
			EXPECT_EQ(r.exit_status, 3);
		}
	}
	EXPECT_EQ(left_behind(), "");
}

TEST_F(Harness, QemuMissingIsToldAsSuch)
{
	set_env("PATH", (dir / "empty").string());

	emu::QemuRun run = emu::run_qemu(com, emu::QemuCase{}, emu::QemuOptions{});
	EXPECT_FALSE(run.ran);
	EXPECT_EQ(run.error.rfind("could not start qemu-system-i386", 0), 0u) << run.error;
	EXPECT_EQ(left_behind(), "");
}

/* The stand-in's settings, seen by PROBE.COM's port accesses: port B as
 * found, counter 0's status byte, then its counts polled until the BIOS's
 * tick count has gone up by 8 (it ends: the BIOS's handler still counts);
 * and IRQ 0's edges in the trace, one for each reload. */
struct Setting {
	const char *what;
	emu::QemuCase c;
	int mode;	/* counter 0's, in its status byte */
	unsigned count; /* its reload: the counts never exceed it */
	int portb_bits; /* bits 1-0 of port B as found */
};

emu::QemuCase with(void (*set)(emu::QemuCase &))
{
	emu::QemuCase c;
	set(c);
	return c;
}

const Setting settings[] = {
    {"as the BIOS left it", {}, 2, 65536, 0},
    {"mode 3", with([](emu::QemuCase &c) { c.counter0_mode3 = true; }), 3, 65536, 0},
    {"count 1193 in mode 2", with([](emu::QemuCase &c) { c.counter0_count = 1193; }), 2, 1193, 0},
    {"count 1704 in mode 3", with([](emu::QemuCase &c) {
	     c.counter0_count = 1704;
	     c.counter0_mode3 = true;
     }),
     3, 1704, 0},
    {"port B on", with([](emu::QemuCase &c) { c.portb_on = true; }), 2, 65536, 3},
};

void PrintTo(const Setting &s, std::ostream *o)
{
	*o << s.what;
}

class StandinSetting : public testing::TestWithParam<Setting>
{
};

TEST_P(StandinSetting, TakesEffectBeforeTheProgramStarts)
{
	const Setting &s = GetParam();
	emu::QemuRun run = emu::run_qemu(std::string(DOS_TESTS) + "/PROBE.COM", s.c, {});
	ASSERT_TRUE(run.ran) << run.error;
	ASSERT_EQ(run.trace.end, emu::End::exit);
	const std::vector<emu::PortAccess> &p = run.trace.ports;
	ASSERT_GT(p.size(), 10u);

	EXPECT_EQ(p[0].port, 0x61);
	EXPECT_EQ(p[0].value & 3, s.portb_bits);
	ASSERT_EQ(p[2].port, 0x40);
	EXPECT_EQ(p[2].value & 0x3f, 0x30 | s.mode << 1) << "status " << (int)p[2].value;

	/* the polls: latch, low byte, high byte */
	unsigned highest = 0, last = 0;
	int reloads = 0;
	for (size_t i = 3; i + 2 < p.size(); i += 3) {
		unsigned count = p[i + 1].value | p[i + 2].value << 8;
		highest = std::max(highest, count);
		reloads += count > last;
		last = count;
	}
	EXPECT_LE(highest, std::min(s.count, 65535u));
	EXPECT_GT(highest, s.count * 9 / 10) << "the counter reloads with its count";

	/* IRQ 0's edges tell each reload the counts show: a rise, and in mode
	 * 3 a fall between */
	const emu::Irq0Edges &from = p[3].edges, &to = p.back().edges;
	const int64_t edges =
	    (int64_t)(to.rises - from.rises) + (s.mode == 3 ? (int64_t)(to.falls - from.falls) : 0);
	EXPECT_GT(edges, 0);
	EXPECT_NEAR(reloads - 1, edges, 1);
}

INSTANTIATE_TEST_SUITE_P(Counter0AndPortB, StandinSetting, testing::ValuesIn(settings),
			 [](const testing::TestParamInfo<Setting> &i) {
				 return test_name(i.param.what);
			 });

/* Changed by another value each call: two calls do not undo it. */
TEST(StandinDos, ClobbersTheUpperHalvesOnlyWhenAsked)
{
	for (const char *com : {"/CLOBBER.COM", "/CLOBBER2.COM"})
		for (bool clobber : {false, true}) {
			SCOPED_TRACE(std::string(com) + (clobber ? " clobbered" : ""));
			emu::QemuCase c;
			c.dos_clobbers_high = clobber;
			emu::QemuRun run = emu::run_qemu(std::string(DOS_TESTS) + com, c, {});
			ASSERT_TRUE(run.ran) << run.error;
			ASSERT_EQ(run.trace.end, emu::End::exit);
			/* bits 0-6: EAX-EBP's upper halves changed; bit 7: a low half */
			EXPECT_EQ(run.trace.code, clobber ? 0x7f : 0x00);
		}
}

/* Each way a DOS program may end, after one port access of its own (a
 * read of port B) and with AL=3: the status DOS gives each way. */
struct ExitWay {
	const char *what;
	std::string_view bytes;
	int status;
};

using namespace std::literals;

const ExitWay exit_ways[] = {
    {"INT 21h AH=4Ch", "\xe4\x61\xb8\x03\x4c\xcd\x21"sv, 3}, /* IN AL,61h; MOV AX,4C03h; INT 21h */
    {"INT 21h AH=00h", "\xe4\x61\xb8\x03\x00\xcd\x21"sv, 0}, /* ...; MOV AX,0003h; INT 21h */
    {"INT 20h", "\xe4\x61\xb0\x03\xcd\x20"sv, 0},	     /* ...; MOV AL,3; INT 20h */
    {"RET to the PSP's INT 20h", "\xe4\x61\xb0\x03\xc3"sv, 0}, /* ...; MOV AL,3; RET */
};

void PrintTo(const ExitWay &w, std::ostream *o)
{
	*o << w.what;
}

class StandinExit : public Harness, public testing::WithParamInterface<ExitWay>
{
};

/* the stand-in's own latch of counter 0 as the program ends is not the program's */
TEST_P(StandinExit, EndsWithDosStatusAndOnlyTheProgramsAccesses)
{
	write_file(com, std::string(GetParam().bytes));
	emu::QemuRun run = emu::run_qemu(com, {}, {});
	ASSERT_TRUE(run.ran) << run.error;
	ASSERT_EQ(run.trace.end, emu::End::exit);
	EXPECT_EQ(run.trace.code, GetParam().status);
	ASSERT_EQ(run.trace.ports.size(), 1u)
	    << "the last access taken as the program's: port " << std::hex
	    << (run.trace.ports.empty() ? 0 : run.trace.ports.back().port);
	EXPECT_EQ(run.trace.ports[0].port, 0x61);
	EXPECT_FALSE(run.trace.ports[0].write);
}

INSTANTIATE_TEST_SUITE_P(Ways, StandinExit, testing::ValuesIn(exit_ways),
			 [](const testing::TestParamInfo<ExitWay> &i) {
				 return test_name(i.param.what);
			 });

/* A CPU exception the program left unhandled stops the run where it
 * came, rather than the BIOS returning to it for ever. */
TEST(StandinDos, AnUnhandledCpuExceptionEndsTheRunWhereItCame)
{
	const struct {
		const char *what;
		std::string com;
		uint8_t vector;
		uint16_t ip;
	} faults[] = {
	    {"invalid instruction", "\x0f\x0b", 6, 0x100},	    /* UD2 */
	    {"divide error", "\x31\xc9\xf7\xf1\xeb\xfe", 0, 0x102}, /* XOR CX,CX; DIV CX */
	};
	for (const auto &f : faults) {
		SCOPED_TRACE(f.what);
		std::string error;
		emu::TempDir d;
		ASSERT_TRUE(d.make("harness-test", error)) << error;
		write_file(d.path() / "F.COM", f.com);
		emu::QemuRun run = emu::run_qemu(d.path() / "F.COM", emu::QemuCase{}, {});
		ASSERT_EQ(run.trace.end, emu::End::cpu_fault) << run.error;
		EXPECT_EQ(run.trace.cpu_fault_vector, f.vector);
		EXPECT_EQ(run.trace.cpu_fault_cs, 0x1000);
		EXPECT_EQ(run.trace.cpu_fault_ip, f.ip);
	}
}

TEST(StandinDos, RefusesACountTheTimerCannotTake)
{
	for (uint32_t count : {1u, 65537u}) {
		emu::QemuCase c;
		c.counter0_count = count;
		emu::QemuRun run = emu::run_qemu(std::string(DOS_TESTS) + "/PROBE.COM", c, {});
		EXPECT_FALSE(run.ran);
		EXPECT_NE(run.error.find("count " + std::to_string(count)), std::string::npos)
		    << run.error;
	}
}

/* A program that never exits, stopped after GUEST_LIMIT_S of the PC's own
 * time however it hangs: the watchdog pauses the whole PC, so neither
 * interrupts off nor a vector table overwritten keep it going. One that
 * disarms the watchdog is left to the host's time limit. IRQ 0's rises
 * since the start tell the PC's time when it stopped: at least the limit,
 * and a little more, since QEMU pauses the PC from its main thread, which
 * a busy host may hold up while the PC runs on. */
struct Hang {
	const char *what;
	std::string com;
	int timeout_s; /* the host's limit */
	bool by_guest; /* stopped on the PC's time, not the host's */
	size_t ports;  /* the program's own port accesses */
};

using namespace std::string_literals;

/* The program's port accesses, as a failure shows them. */
std::string accesses(const std::vector<emu::PortAccess> &ports)
{
	std::string s;
	for (const emu::PortAccess &a : ports)
		s += std::string(a.write ? "OUT " : "IN ") + hw::hex(a.port) + " " +
		     hw::hex(a.value) + " at " + std::to_string(a.us) + " us\n";
	return s;
}

const Hang hangs[] = {
    {"a loop", "\xeb\xfe"s, 60, true, 0},			      /* JMP $ */
    {"interrupts off", "\xfa\xeb\xfe"s, 60, true, 0},		      /* CLI; JMP $ */
    {"halted with interrupts off", "\xfa\xf4\xeb\xfd"s, 60, true, 0}, /* CLI; HLT; JMP $-1 */
    /* CLI; the first 1 KiB at 0000:0000 zeroed (REP STOSW); JMP $ */
    {"vectors zeroed, interrupts off",
     "\xfa\x31\xc0\x8e\xc0\x31\xff\xb9\x00\x02\xfc\xf3\xab\xeb\xfe"s, 60, true, 0},
    /* every vector to an IRET of its own (at 0117h), then STI; JMP $ */
    {"vectors to an IRET, interrupts on",
     "\xfa\x31\xc0\x8e\xc0\x31\xff\xb9\x00\x01\xfc\xb8\x17\x01\xab\x8c\xc8\xab\xe2\xf7"
     "\xfb\xeb\xfe\xcf"s,
     60, true, 0},
    /* MOV DX,441h; OUT DX,AL (the watchdog's stop port); JMP $ */
    {"the watchdog disarmed", "\xba\x41\x04\xee\xeb\xfe"s, 2, false, 1},
};

void PrintTo(const Hang &h, std::ostream *o)
{
	*o << h.what;
}

class QemuHang : public Harness, public testing::WithParamInterface<Hang>
{
};

TEST_P(QemuHang, EndsOnThePcsTimeOrTheHosts)
{
	const Hang &h = GetParam();
	fs::path hang = dir / "HANG.COM";
	write_file(hang, h.com);
	emu::QemuOptions o;
	o.timeout_seconds = h.timeout_s;
	emu::QemuRun run = emu::run_qemu(hang, emu::QemuCase{}, o);

	EXPECT_FALSE(run.ran);
	EXPECT_EQ(run.error,
		  h.by_guest ? "the program did not exit within " + std::to_string(GUEST_LIMIT_S) +
				   " s of the PC's time (QEMU was stopped then)"
			     : "the program did not exit within " + std::to_string(h.timeout_s) +
				   " s (QEMU was stopped then)");
	ASSERT_TRUE(run.trace.started);
	EXPECT_EQ(run.trace.end, emu::End::none);
	EXPECT_EQ(run.trace.ports.size(), h.ports) << accesses(run.trace.ports);
	if (h.by_guest) { /* counter 0 at 65536 counts of 1.193182 MHz */
		const double per_s = 1193182.0 / 65536;
		EXPECT_GE(run.trace.edges.rises, GUEST_LIMIT_S * per_s - 1);
		EXPECT_LE(run.trace.edges.rises, (GUEST_LIMIT_S + 1) * per_s);
	}
	EXPECT_EQ(left_behind(), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, QemuHang, testing::ValuesIn(hangs),
			 [](const testing::TestParamInfo<Hang> &i) {
				 return test_name(i.param.what);
			 });

/* A run whose trace passes its limit is stopped there, accessing ports
 * without end: not at the PC's time limit, and not as a hang. */
class QemuTraceLimit : public Harness /* QEMU alone: none of the DOSBox lock */
{
};

TEST_F(QemuTraceLimit, StopsTheRunAsAccessingPortsWithoutEnd)
{
	fs::path poll = dir / "POLL.COM";
	write_file(poll, "\xe4\x40\xeb\xfc"s); /* IN AL,40h; JMP back */
	emu::QemuOptions o;
	o.trace_bytes = 1 << 20;
	emu::QemuRun run = emu::run_qemu(poll, emu::QemuCase{}, o);

	EXPECT_TRUE(run.trace_cut);
	ASSERT_TRUE(run.trace.started) << run.error;
	EXPECT_EQ(run.trace.end, emu::End::accesses_without_end);
	EXPECT_EQ(run.error, "");
	EXPECT_EQ(run.stopped_us, -1);
	/* stopped near 1 MB of lines (some 86 bytes each; the watch looks every
	 * 10 ms), not after the 13 M accesses of the PC's 10 s */
	EXPECT_GT(run.trace.ports.size(), 1000u);
	EXPECT_LT(run.trace.ports.size(), 1000000u);
	EXPECT_EQ(left_behind(), "");
}

/* A program that writes without end (1000 bytes a call) is stopped past
 * WRITES_LIMIT bytes: by the stand-in on QEMU, by watching the output
 * file in DOSBox; what it wrote until then is kept, and no more. */
TEST_F(Harness, WritingWithoutEndIsStoppedAtTheBound)
{
	fs::path writes = dir / "WRITES.COM", work = dir / "work";
	write_file(writes, "\xb4\x40\xbb\x01\x00\xb9\xe8\x03\xba\x00\x00\xcd\x21\xeb\xf1"s);

	emu::QemuRun q = emu::run_qemu(writes, emu::QemuCase{}, {});
	EXPECT_EQ(q.trace.end, emu::End::writes_without_end) << q.error;
	EXPECT_LE(q.console.size(), (size_t)WRITES_LIMIT);
	EXPECT_GT(q.console.size(), (size_t)WRITES_LIMIT - 1000);

	emu::DosboxOptions o;
	o.output_limit = WRITES_LIMIT;
	o.workdir = work;
	emu::DosboxRun d = emu::run_dosbox(writes, o);
	EXPECT_FALSE(d.ran);
	EXPECT_TRUE(d.writes_without_end) << d.error;
	EXPECT_EQ(d.output.size(), (size_t)WRITES_LIMIT);
	EXPECT_EQ(fs::file_size(work / "OUT.TXT"), (uintmax_t)WRITES_LIMIT);
	EXPECT_EQ(left_behind(), "");
}

/* A program that calls DOS without end (its version, over and over) is
 * stopped by the stand-in at its count of calls, not by the PC's clock. */
TEST_F(Harness, CallingDosWithoutEndIsStoppedAtTheCount)
{
	fs::path loop = dir / "DOSLOOP.COM";
	write_file(loop, "\xb4\x30\xcd\x21\xeb\xfa"s); /* MOV AH,30h; INT 21h; JMP back */
	emu::QemuRun q = emu::run_qemu(loop, emu::QemuCase{}, {});
	EXPECT_EQ(q.trace.end, emu::End::dos_calls_without_end) << q.error;
	EXPECT_EQ(q.trace.dos.size(), (size_t)emu::dos_calls_limit() + 1);
	EXPECT_EQ(left_behind(), "");
}

/* DOSBox keeps the host's time: a program that hangs is stopped once it
 * has run for the limit from its own start, well before the host's. */
TEST_F(Harness, DosboxStopsAHangAtTheProgramsLimit)
{
	fs::path hang = dir / "HANG.COM";
	write_file(hang, "\xeb\xfe");
	emu::DosboxOptions o;
	o.program_limit_seconds = 1.5;
	emu::DosboxRun d = emu::run_dosbox(hang, o);
	EXPECT_FALSE(d.ran);
	EXPECT_TRUE(d.hung);
	EXPECT_EQ(d.error, "the program did not exit within 1.5 s of its start (DOSBox was stopped "
			   "then)");
	EXPECT_EQ(left_behind(), "");
}

/* dosbox-run and qemu-run as a shell runs them. */
struct ToolRun {
	int status = -1; /* exit status, or -1 */
	std::string out; /* standard output and error */
};

/* Whether process pid has started one of its own (a tool, its emulator). */
bool has_child(pid_t pid)
{
	std::error_code ec;
	for (const auto &task :
	     fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
		std::ifstream children(task.path() / "children");
		std::string first;
		if (children >> first)
			return true;
	}
	return false;
}

/* The tool run with args, its output in log; with interrupt_after_ms, sent
 * SIGINT that long after it has started its emulator. */
ToolRun run_tool(const std::vector<std::string> &args, const fs::path &log, int interrupt_after_ms)
{
	std::vector<char *> argv;
	argv.reserve(args.size() + 1);
	for (const std::string &a : args)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	posix_spawn_file_actions_adddup2(&fa, 1, 2);
	pid_t pid;
	ToolRun t;
	int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&fa);
	if (rc != 0)
		return t;
	if (interrupt_after_ms) {
		for (int i = 0; i < 1000 && !has_child(pid); i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		std::this_thread::sleep_for(std::chrono::milliseconds(interrupt_after_ms));
		kill(pid, SIGINT);
	}
	int status;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	t.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	t.out = emu::slurp(log);
	return t;
}

/* The three tools, each a test of its own: only dosbox-run's runs DOSBox,
 * which keeps the host's time. */
enum class ToolKind { dosbox, qemu, bochs };

struct Tool {
	ToolKind kind;
	const char *path;
};

const Tool tools[] = {
    {ToolKind::dosbox, DOSBOX_RUN}, {ToolKind::qemu, QEMU_RUN}, {ToolKind::bochs, BOCHS_RUN}};

std::string tool_name(const Tool &t)
{
	return fs::path(t.path).filename().string();
}

void PrintTo(const Tool &t, std::ostream *o)
{
	*o << tool_name(t);
}

class ToolExit : public Harness, public testing::WithParamInterface<Tool>
{
};

TEST_P(ToolExit, WithTheProgramsStatusOrTwo)
{
	const Tool &tool = GetParam();
	fs::path hang = dir / "HANG.COM", loop = dir / "LOOP.COM", empty = dir / "EMPTY.COM";
	/* MOV DX,441h; OUT DX,AL; JMP $: it stops QEMU's watchdog, so that
	 * only the host's time limit ends it, as on the other emulators */
	write_file(hang, "\xba\x41\x04\xee\xeb\xfe");
	write_file(loop, "\xeb\xfe"); /* JMP $ */
	write_file(empty, "");
	const struct {
		std::vector<std::string> args;
		int interrupt_after_ms;
		int status;
		const char *says;  /* in its output */
		const char *never; /* not in it */
	} cases[] = {
	    {{com.string()}, 0, 3, "exit status: 3", "\n\n"},
	    {{"--help"}, 0, 0, "Exit status:", "TEXT"},
	    {{"--no-such-option", com.string()}, 0, 2, "--no-such-option", "running"},
	    {{empty.string()}, 0, 2, "empty", "running"},
	    {{(dir / "NONE.COM").string()}, 0, 2, "no such file", "running"},
	    {{"--timeout", "1", hang.string()},
	     0,
	     2,
	     "the program did not exit within 1 s",
	     "exit status"},
	    {{"--timeout", "-1", com.string()},
	     0,
	     2,
	     "whole seconds from 0 (no limit) to 3600, not \"-1\"",
	     "running"},
	    {{"--timeout", "abc", com.string()}, 0, 2, "not \"abc\"", "running"},
	    {{hang.string()}, 300, 2, "interrupted", "exit status"},
	    /* a folder for the run's files is made where there is none */
	    {{"--workdir", (dir / "new" / "run").string(), com.string()},
	     0,
	     3,
	     "exit status: 3",
	     "cannot"},
	};
	for (const auto &k : cases) {
		std::vector<std::string> args = {tool.path};
		args.insert(args.end(), k.args.begin(), k.args.end());
		SCOPED_TRACE(k.args[0]);
		ToolRun t = run_tool(args, dir / "tool.log", k.interrupt_after_ms);
		EXPECT_EQ(t.status, k.status) << t.out;
		EXPECT_NE(t.out.find(k.says), std::string::npos) << t.out;
		EXPECT_EQ(t.out.find(k.never), std::string::npos) << t.out;
		EXPECT_EQ(left_behind(), "");
	}
	/* every way of ending, with the status DOS gives it */
	for (const ExitWay &w : exit_ways) {
		fs::path way = dir / "WAY.COM";
		write_file(way, std::string(w.bytes));
		SCOPED_TRACE(w.what);
		ToolRun t = run_tool({tool.path, way.string()}, dir / "tool.log", 0);
		EXPECT_EQ(t.status, w.status) << t.out;
	}
	/* what one tool alone says: its own options, and QEMU's limit on the PC's time */
	const struct {
		ToolKind kind;
		std::vector<std::string> args;
		const char *says;
	} own[] = {
	    {ToolKind::qemu,
	     {"--writes", "bogus", com.string()},
	     "\"bogus\" is not one of normal, fail, short"},
	    {ToolKind::qemu,
	     {"--counter0-count", "1", com.string()},
	     "a count from 2 to 65536, not \"1\""},
	    {ToolKind::dosbox,
	     {"--close-after", "3", com.string()},
	     "--close-after requires --window"},
	    {ToolKind::qemu,
	     {loop.string()},
	     "the program did not exit within 10 s of the PC's time"},
	    /* the trace is kept in the run's folder: without one, refused */
	    {ToolKind::qemu, {"--keep-trace", com.string()}, "--keep-trace requires --workdir"},
	};
	for (const auto &k : own) {
		if (k.kind != tool.kind)
			continue;
		std::vector<std::string> args = {tool.path};
		args.insert(args.end(), k.args.begin(), k.args.end());
		SCOPED_TRACE(k.args[0]);
		ToolRun t = run_tool(args, dir / "tool.log", 0);
		EXPECT_EQ(t.status, 2) << t.out;
		EXPECT_NE(t.out.find(k.says), std::string::npos) << t.out;
	}
	/* output without a final newline: the tool's own words start a line */
	fs::path nonl = dir / "NONL.COM";
	/* MOV AH,40h; MOV BX,1; MOV CX,3; MOV DX,112h; INT 21h; MOV AX,4C03h; INT 21h; "abc" */
	write_file(nonl, std::string("\xb4\x40\xbb\x01\x00\xb9\x03\x00\xba\x12\x01\xcd\x21"
				     "\xb8\x03\x4c\xcd\x21"
				     "abc",
				     21));
	ToolRun t = run_tool({tool.path, nonl.string()}, dir / "tool.log", 0);
	EXPECT_EQ(t.status, 3) << t.out;
	EXPECT_NE(t.out.find("abc\nexit status: 3"), std::string::npos) << t.out;
	if (tool.kind != ToolKind::qemu)
		return;
	/* --keep-trace with --workdir: the trace is there, and qemu-run says where */
	ToolRun kept = run_tool(
	    {tool.path, "--keep-trace", "--workdir", (dir / "kept").string(), com.string()},
	    dir / "tool.log", 0);
	EXPECT_EQ(kept.status, 3) << kept.out;
	EXPECT_TRUE(fs::is_regular_file(dir / "kept" / "trace.log"));
	EXPECT_NE(kept.out.find("trace: " + fs::absolute(dir / "kept" / "trace.log").string()),
		  std::string::npos)
	    << kept.out;
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolExit, testing::ValuesIn(tools),
			 [](const testing::TestParamInfo<Tool> &i) {
				 return test_name(tool_name(i.param).c_str());
			 });

} // namespace
