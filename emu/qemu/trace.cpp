/*
 * QEMU's trace log, read line by line: a 4 s run of a program that polls
 * the timer logs about a million accesses. Before the stand-in's start
 * marker everything is the BIOS's and the stand-in's; after it, the
 * markers on port 0x80 tell the stand-in's and the BIOS's traffic from
 * the program's; the stand-in's own latch of counter 0 comes between its
 * clock marker (A2) and the count's bytes. The BIOS's brackets (C0 .. C1) nest: an interrupt may
 * come while a BIOS service runs.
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

namespace emu {

namespace {

struct Line {
	bool irq0 = false; /* IRQ 0's level, not an access */
	int level = 0;
	uint64_t addr = 0;
	uint32_t value = 0;
	unsigned size = 0; /* bytes */
	bool write = false;
};

bool number(const char *&p, int base, uint64_t &v)
{
	char *end;

	v = std::strtoull(p, &end, base);
	if (end == p)
		return false;
	p = end;
	return true;
}

/* "[PID@SEC.USEC:]memory_region_ops_write cpu N mr P addr 0xA value 0xV size S ..."
 * or "[...]pic_set_irq master 1 irq 0 level L" */
bool parse(const char *s, Line &l)
{
	uint64_t v;
	const char *p;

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

} // namespace

bool read_trace(const std::filesystem::path &log, ProgramTrace &out, std::string &error)
{
	std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(log.c_str(), "r"), std::fclose);
	enum { before, program, dos, bios, ended } state = before;
	std::vector<uint8_t> args; /* marker bytes that follow a marker */
	uint8_t pending = 0;	   /* the marker whose bytes these are */
	size_t want = 0;
	int depth = 0;	       /* of nested BIOS brackets */
	int level = -1;	       /* IRQ 0's, unknown at first */
	Irq0Edges latch_edges; /* as the stand-in latched counter 0 */
	bool latched = false;
	bool keyed = false; /* the last access was a write of the key to port 0x80 */
	Line key{};
	char buf[512];
	Line l;

	out = ProgramTrace{};
	if (!f) {
		error = "cannot read the trace " + log.string();
		return false;
	}
	auto on_port80 = [](const Line &a) {
		return a.write && a.addr == MARK_PORT && a.size == 1;
	};
	auto expect = [&](uint8_t m, size_t n) {
		pending = m;
		want = n;
		args.clear();
	};
	/* a marker byte: whether it is one where the run stands */
	auto marker = [&](const Line &a) {
		uint8_t m = (uint8_t)a.value;

		if (m == M_CLOCK && state != bios && state != ended) {
			expect(m, 2);
			latched = false;
			return true;
		}
		switch (state) {
		case before:
			if (m == M_START) {
				state = program;
				out.started = true;
			} else if (m == M_FAILED) {
				expect(m, 1);
			} else {
				return false;
			}
			return true;
		case program:
			if (m == M_BIOS) {
				state = bios;
				depth = 1;
			} else if (m == M_DOS) {
				expect(m, 3);
			} else if (m == M_BREAK || m == M_EXIT) {
				expect(m, 1);
			} else {
				return false;
			}
			return true;
		case dos:
			if (m == M_DOS_END) {
				state = program;
			} else if (m == M_EXIT) {
				expect(m, 1);
			} else if (m == M_UNSUPPORTED) {
				expect(m, 2);
			} else {
				return false;
			}
			return true;
		case bios:
			if (m == M_BIOS)
				depth++;
			else if (m == M_BIOS_END && !--depth)
				state = program;
			return m == M_BIOS || m == M_BIOS_END;
		case ended:
			break;
		}
		return false;
	};
	/* counter 0 as the stand-in read it, where the run stands */
	auto reading = [&] {
		ClockReading c;
		c.taken = true;
		c.count = (uint16_t)(args[0] | args[1] << 8);
		c.edges = latched ? latch_edges : out.edges;
		c.before = out.ports.size();
		if (state == before) {
			out.start = c;
		} else if (state == dos && !out.dos.empty() && !out.dos.back().begin.taken) {
			out.dos.back().begin = c;
		} else if (state == dos && !out.dos.empty()) {
			out.dos.back().end = c;
		}
		if (state != before)
			out.last = c;
	};
	/* the bytes after a marker, once all have come */
	auto arguments = [&] {
		switch (pending) {
		case M_CLOCK:
			reading();
			break;
		case M_DOS:
			out.dos.push_back({0, 0, args[0], args[1], args[2], {}, out.ports.size()});
			state = dos;
			break;
		case M_EXIT:
			out.end = End::exit;
			out.code = args[0];
			state = ended;
			break;
		case M_BREAK:
			out.end = End::ctrl_c;
			out.int23_changes = args[0];
			out.int23_changed_state = args[0] != 0;
			state = ended;
			break;
		case M_UNSUPPORTED:
			out.end = End::unsupported;
			out.unsupported_ax = (uint16_t)(args[0] << 8 | args[1]);
			state = ended;
			break;
		case M_FAILED:
			out.end = End::standin_failed;
			out.standin_error = args[0];
			state = ended;
			break;
		}
	};
	/* an access that is no marker */
	auto plain = [&](const Line &a) {
		if (state == program) {
			out.ports.push_back({0, (uint16_t)a.addr, (uint8_t)a.value, a.write,
					     (uint8_t)a.size, out.edges});
		} else if (state == dos && a.write && a.addr == DEBUGCON_PORT) {
			out.dos.back().out += (char)a.value;
		}
	};

	while (state != ended && std::fgets(buf, sizeof(buf), f.get())) {
		if (!parse(buf, l))
			continue;
		if (l.irq0) {
			/* the level is set again at times without a change */
			if (state != before && level >= 0 && l.level != level)
				(l.level ? out.edges.rises : out.edges.falls)++;
			level = l.level;
			continue;
		}
		if (l.addr > 0xffff)
			continue;
		if (want && on_port80(l)) {
			args.push_back((uint8_t)l.value);
			if (!--want)
				arguments();
			continue;
		}
		if (want && pending == M_CLOCK) {
			/* the stand-in's own latch command, first, and reads of
			 * port 0x40, between A2 and the count */
			if (!latched)
				latch_edges = out.edges;
			latched = true;
			continue;
		}
		if (keyed) {
			keyed = false;
			if (on_port80(l) && marker(l))
				continue;
			plain(key); /* not a marker after all */
		}
		if (on_port80(l) && l.value == MARK_KEY) {
			keyed = true;
			key = l;
			continue;
		}
		plain(l);
	}
	if (keyed && state != ended)
		plain(key);
	return true;
}

} // namespace emu
