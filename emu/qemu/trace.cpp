/*
 * QEMU's trace log, read line by line: a 4 s run of a program that polls
 * the timer logs about a million accesses. Before the stand-in's start
 * marker everything is the BIOS's and the stand-in's; after it, the
 * markers on port 0x80 tell the stand-in's and the BIOS's traffic from
 * the program's; the stand-in's own latch of counter 0 comes between its
 * clock marker (A2) and the count's bytes. The BIOS's brackets (C0 .. C1)
 * nest: an interrupt may come while a BIOS service runs.
 *
 * A marker is a write of the key to port 0x80 followed at once, with no
 * access between, by a write of a marker byte there: the stand-in writes
 * the pair with interrupts off. Any other write to port 0x80 (a program's
 * I/O delay, whatever its value) is an access like any other: the
 * program's, and a fault, or the BIOS's, and ignored.
 *
 * The lines' timestamps, if any, are the host's and are not read: the
 * guest's order is the log's, and its clock is rebuilt from counter 0
 * (the stand-in's readings, the program's, and IRQ 0's level changes,
 * "pic_set_irq master 1 irq 0 level L").
 */
#include <cstdio>
#include <cstring>
#include <memory>

#include "qemu.h"
#include "standin.h"

#include "trace_reader.h"

namespace emu {

namespace {

using Line = TraceReader::Line;

bool number(const char *&p, int base, uint64_t &v)
{
	char *end;

	v = std::strtoull(p, &end, base);
	if (end == p)
		return false;
	p = end;
	return true;
}

/* A hex number at p, no prefix: whether it had a digit. */
bool hex(const char *&p, uint64_t &v)
{
	const char *start = p;

	v = 0;
	for (;; p++) {
		unsigned d;
		if (*p >= '0' && *p <= '9')
			d = (unsigned)(*p - '0');
		else if (*p >= 'a' && *p <= 'f')
			d = (unsigned)(*p - 'a' + 10);
		else if (*p >= 'A' && *p <= 'F')
			d = (unsigned)(*p - 'A' + 10);
		else
			break;
		v = v << 4 | d;
	}
	return p != start;
}

/* Whether p begins with the literal w; if so p is past it. strncmp
 * stops at the line's end, which may come before N - 1 bytes. */
template <size_t N> bool word(const char *&p, const char (&w)[N])
{
	if (std::strncmp(p, w, N - 1) != 0)
		return false;
	p += N - 1;
	return true;
}

/* An access line as QEMU writes it without timestamps, field by field in
 * their order: "memory_region_ops_read cpu N mr 0xP addr 0xA value 0xV
 * size S ...", nearly every line of a long run. False if it is not one
 * of that form exactly (the slow path then reads it). */
bool parse_access(const char *p, Line &l)
{
	uint64_t v;

	if (!word(p, "memory_region_ops_"))
		return false;
	if (word(p, "read cpu "))
		l.write = false;
	else if (word(p, "write cpu "))
		l.write = true;
	else
		return false;
	if (*p < '0' || *p > '9') /* not a CPU's access (cpu -1: DMA, MSI) */
		return false;
	while (*p >= '0' && *p <= '9')
		p++;
	if (!word(p, " mr 0x") || !hex(p, l.mr) || !word(p, " addr 0x") || !hex(p, l.addr) ||
	    !word(p, " value 0x") || !hex(p, v) || !word(p, " size ") || *p < '0' || *p > '9')
		return false;
	l.value = (uint32_t)v;
	l.size = 0;
	while (*p >= '0' && *p <= '9')
		l.size = l.size * 10 + (unsigned)(*p++ - '0');
	l.irq0 = false;
	return *p == ' ' || *p == '\n' || !*p;
}

} // namespace

/* "[PID@SEC.USEC:]memory_region_ops_write cpu N mr P addr 0xA value 0xV size S ..."
 * or "[...]pic_set_irq master 1 irq 0 level L" */
bool TraceReader::parse(const char *s, Line &l)
{
	uint64_t v;
	const char *p;

	if (parse_access(s, l))
		return true;
	if ((p = std::strstr(s, "pic_set_irq master 1 irq 0 level "))) {
		l.irq0 = true;
		l.level = p[33] == '1';
		return true;
	}
	l.irq0 = false;
	p = std::strstr(s, "memory_region_ops_");
	if (!p)
		return false;
	p += 18;
	if (!std::strncmp(p, "write ", 6))
		l.write = true;
	else if (!std::strncmp(p, "read ", 5))
		l.write = false;
	else
		return false;
	p = std::strstr(p, " cpu ");
	if (!p || p[5] == '-') /* not a CPU's access (DMA, MSI) */
		return false;
	const char *mr = std::strstr(p, " mr 0x");
	l.mr = mr ? std::strtoull(mr + 6, nullptr, 16) : 0;
	p = std::strstr(p, " addr 0x");
	if (!p || !number(p += 8, 16, l.addr))
		return false;
	p = std::strstr(p, " value 0x");
	if (!p || !number(p += 9, 16, v))
		return false;
	l.value = (uint32_t)v;
	p = std::strstr(p, " size ");
	// NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): number() reads p
	if (!p || !number(p += 6, 10, v))
		return false;
	l.size = (unsigned)v;
	return true;
}

namespace {

bool on_port80(const Line &a)
{
	return a.write && a.addr == MARK_PORT && a.size == 1;
}

} // namespace

void TraceReader::feed(const char *line)
{
	Line l;

	if (state_ == State::ended || !parse(line, l))
		return;
	was_joinable_ = joinable_;
	joinable_ = false;
	if (l.irq0)
		irq0(l.level);
	else if (l.addr <= 0xffff)
		access(l);
}

void TraceReader::expect_log_bytes(uint64_t bytes)
{
	/* an access's line is some 80 bytes */
	out_.ports.reserve((size_t)(bytes / 64));
}

ProgramTrace TraceReader::finish()
{
	if (keyed_ && state_ != State::ended)
		plain(key_);
	keyed_ = false;
	return std::move(out_);
}

void TraceReader::irq0(int level)
{
	/* the level is set again at times without a change */
	if (state_ != State::before && level_ >= 0 && level != level_)
		(level ? out_.edges.rises : out_.edges.falls)++;
	level_ = level;
}

void TraceReader::access(const Line &a)
{
	if (want_ && on_port80(a)) {
		args_.push_back((uint8_t)a.value);
		if (!--want_)
			(this->*done_)();
		return;
	}
	if (want_ && pending_ == M_CLOCK) {
		/* the stand-in's own latch command, first, and reads of port
		 * 0x40, between A2 and the count */
		if (!latched_)
			latch_edges_ = out_.edges;
		latched_ = true;
		return;
	}
	if (keyed_) {
		keyed_ = false;
		if (on_port80(a) && marker((uint8_t)a.value))
			return;
		plain(key_); /* not a marker after all */
	}
	if (on_port80(a) && a.value == MARK_KEY) {
		keyed_ = true;
		key_ = a;
		return;
	}
	plain(a);
}

bool TraceReader::marker(uint8_t m)
{
	bool here = false;

	switch (state_) {
	case State::before:
		here = m == M_START || m == M_FAILED || m == M_CLOCK;
		break;
	case State::program:
		here = m == M_BIOS || m == M_DOS || m == M_BREAK || m == M_EXIT || m == M_CLOCK ||
		       m == M_VECTOR || m == M_CPU_FAULT || m == M_RESIDENT;
		break;
	case State::dos:
		here = m == M_DOS_END || m == M_EXIT || m == M_UNSUPPORTED || m == M_CLOCK ||
		       m == M_VECTOR || m == M_WRITES || m == M_DOS_CALLS || m == M_RESIDENT;
		break;
	case State::bios:
		here = m == M_BIOS || m == M_BIOS_END || m == M_BIOS_WAIT;
		break;
	case State::ended:
		break;
	}
	/* the markers, the bytes that follow each, and what takes them */
	static const struct {
		uint8_t marker;
		size_t bytes;
		void (TraceReader::*done)();
	} markers[] = {
	    {M_START, 0, &TraceReader::on_start},
	    {M_EXIT, 1, &TraceReader::on_exit},
	    {M_RESIDENT, 1, &TraceReader::on_resident},
	    {M_CLOCK, 4, &TraceReader::on_clock},
	    {M_BREAK, 1, &TraceReader::on_break},
	    {M_VECTOR, 1, &TraceReader::on_vector},
	    {M_DOS, 3, &TraceReader::on_dos},
	    {M_DOS_END, 0, &TraceReader::on_dos_end},
	    {M_BIOS, 0, &TraceReader::on_bios},
	    {M_BIOS_END, 0, &TraceReader::on_bios_end},
	    {M_BIOS_WAIT, 0, &TraceReader::on_bios_wait},
	    {M_UNSUPPORTED, 2, &TraceReader::on_unsupported},
	    {M_FAILED, 1, &TraceReader::on_failed},
	    {M_WRITES, 0, &TraceReader::on_writes},
	    {M_DOS_CALLS, 0, &TraceReader::on_dos_calls},
	    {M_CPU_FAULT, 5, &TraceReader::on_cpu_fault},
	};
	if (!here)
		return false;
	for (const auto &k : markers)
		if (k.marker == m) {
			pending_ = m;
			latched_ = false;
			args_.clear();
			want_ = k.bytes;
			done_ = k.done;
			if (!want_)
				(this->*done_)();
			return true;
		}
	return false;
}

/* QEMU splits a wider access to a device that takes a byte at a time (the
 * timer, port B) into byte accesses to the next ports, each on a line of
 * its own with size 1: such lines straight after one another, in one
 * device, are taken back as one access. (A program's own byte accesses to
 * the next port, back to back, are taken so too; no run of its kind makes
 * them.) */
bool TraceReader::join(const Line &a)
{
	if (!was_joinable_ || out_.ports.empty() || a.mr != last_.mr || a.write != last_.write)
		return false;
	PortAccess &w = out_.ports.back();
	if (a.addr != (uint64_t)w.port + w.size || w.size >= 4)
		return false;
	w.size++;
	return true;
}

void TraceReader::plain(const Line &a)
{
	if (state_ == State::program) {
		const bool joined = join(a);
		last_ = a;
		joinable_ = true;
		was_joinable_ = false;
		if (joined)
			return;
		out_.ports.push_back(
		    {0, (uint16_t)a.addr, (uint8_t)a.value, a.write, (uint8_t)a.size, out_.edges});
	} else if (state_ == State::dos && a.write && a.addr == DEBUGCON_PORT) {
		out_.dos.back().out += (char)a.value;
	}
}

void TraceReader::end_run(End how)
{
	out_.end = how;
	state_ = State::ended;
}

void TraceReader::on_start()
{
	state_ = State::program;
	out_.started = true;
}

void TraceReader::on_exit()
{
	out_.code = args_[0];
	end_run(End::exit);
}

void TraceReader::on_resident()
{
	out_.code = args_[0];
	end_run(End::resident);
}

/* counter 0 as the stand-in latched it: before the start, as a DOS call
 * began or ended, or at the exit */
void TraceReader::on_clock()
{
	ClockReading c;
	c.taken = true;
	c.count = (uint16_t)(args_[0] | args_[1] << 8);
	c.tick = args_[2] | args_[3] << 8;
	c.edges = latched_ ? latch_edges_ : out_.edges;
	c.before = out_.ports.size();
	if (state_ == State::before) {
		out_.start = c;
		return;
	}
	if (state_ == State::dos && !out_.dos.empty())
		(out_.dos.back().begin.taken ? out_.dos.back().end : out_.dos.back().begin) = c;
	out_.last = c;
}

void TraceReader::on_vector()
{
	out_.vectors_changed.push_back(args_[0]);
}

void TraceReader::on_break()
{
	out_.int23_changes = args_[0];
	out_.int23_changed_state = args_[0] != 0;
	end_run(End::ctrl_c);
}

void TraceReader::on_dos()
{
	out_.dos.push_back({0, 0, args_[0], args_[1], args_[2], {}, out_.ports.size()});
	state_ = State::dos;
}

void TraceReader::on_dos_end()
{
	state_ = State::program;
}

void TraceReader::on_bios()
{
	if (state_ == State::program)
		depth_ = 0;
	depth_++;
	state_ = State::bios;
}

void TraceReader::on_bios_end()
{
	if (!--depth_)
		state_ = State::program;
}

void TraceReader::on_bios_wait()
{
	out_.bios_waits.push_back(out_.ports.size());
}

void TraceReader::on_unsupported()
{
	out_.unsupported_ax = (uint16_t)(args_[0] << 8 | args_[1]);
	end_run(End::unsupported);
}

void TraceReader::on_failed()
{
	out_.standin_error = args_[0];
	end_run(End::standin_failed);
}

void TraceReader::on_writes()
{
	end_run(End::writes_without_end);
}

void TraceReader::on_dos_calls()
{
	end_run(End::dos_calls_without_end);
}

void TraceReader::on_cpu_fault()
{
	out_.cpu_fault_vector = args_[0];
	out_.cpu_fault_ip = (uint16_t)(args_[1] | args_[2] << 8);
	out_.cpu_fault_cs = (uint16_t)(args_[3] | args_[4] << 8);
	end_run(End::cpu_fault);
}

bool read_trace(const std::filesystem::path &log, ProgramTrace &out, std::string &error)
{
	std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(log.c_str(), "r"), std::fclose);
	TraceReader reader;
	char buf[512];
	std::error_code ec;

	out = ProgramTrace{};
	if (!f) {
		error = "cannot read the trace " + log.string();
		return false;
	}
	if (uint64_t bytes = std::filesystem::file_size(log, ec); !ec)
		reader.expect_log_bytes(bytes);
	std::setvbuf(f.get(), nullptr, _IOFBF, 1 << 20);
	while (!reader.ended() && std::fgets(buf, sizeof(buf), f.get())) {
		/* the last line without its line end was cut short where a killed
		 * QEMU's last block ended: no line (TracePipe drops it likewise) */
		if (!std::strchr(buf, '\n') && std::feof(f.get()))
			break;
		reader.feed(buf);
	}
	out = reader.finish();
	return true;
}

} // namespace emu
