/*
 * QEMU's trace log, read line by line: a 4 s run of a program that polls
 * the timer logs about a million accesses. Before the stand-in's start
 * marker everything is the BIOS's and the stand-in's; after it, the
 * markers on port 0x80 tell the stand-in's and the BIOS tick's traffic
 * from the program's. The BIOS's brackets (C0 .. C1) nest: an interrupt
 * may come while a BIOS service runs.
 *
 * A marker is a write of KEY to port 0x80 followed at once, with no
 * access between, by a write of a marker byte there: the stand-in writes
 * the pair with interrupts off. Any other write to port 0x80 (a program's
 * I/O delay, whatever its value) is an access like any other: the
 * program's, and a fault, or the BIOS's, and ignored.
 */
#include <cstdio>
#include <cstring>
#include <memory>

#include "qemu.h"

namespace emu {

namespace {

struct Line {
	int64_t us;
	uint64_t addr;
	uint32_t value;
	unsigned size; /* bytes */
	bool write;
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

/* "PID@SEC.USEC:memory_region_ops_write cpu N mr P addr 0xA value 0xV ..." */
bool parse(const char *s, Line &l)
{
	const char *p = std::strchr(s, '@');
	uint64_t sec, usec, v;

	if (!p || !number(++p, 10, sec) || *p++ != '.' || !number(p, 10, usec) || *p++ != ':')
		return false;
	if (std::strncmp(p, "memory_region_ops_", 18))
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
	if (!p || !number(p += 6, 10, v))
		return false;
	l.size = (unsigned)v;
	l.us = (int64_t)(sec * 1000000 + usec);
	return true;
}

/* Markers the stand-in writes to port 0x80 (see standin.S). */
enum : uint8_t {
	KEY = 0x5a,
	M_START = 0xa0,
	M_EXIT = 0xa1,
	M_BREAK = 0xa3,
	M_DOS = 0xb0,
	M_DOS_END = 0xb1,
	M_TICK = 0xc0,
	M_TICK_END = 0xc1,
	M_UNSUPPORTED = 0xee,
	M_FAILED = 0xef,
};

} // namespace

bool read_trace(const std::filesystem::path &log, ProgramTrace &out, std::string &error)
{
	std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(log.c_str(), "r"), std::fclose);
	enum { before, program, dos, tick, ended } state = before;
	std::vector<uint8_t> args; /* marker bytes that follow a marker */
	uint8_t pending = 0;	   /* the marker whose bytes these are */
	size_t want = 0;
	int depth = 0; /* of nested BIOS brackets */
	int64_t t0 = 0;
	bool keyed = false; /* the last access was a write of KEY to port 0x80 */
	Line key{};
	char buf[512];
	Line l;

	out = ProgramTrace{};
	if (!f) {
		error = "cannot read the trace " + log.string();
		return false;
	}
	auto on_port80 = [](const Line &a) { return a.write && a.addr == 0x80 && a.size == 1; };
	auto expect = [&](uint8_t m, size_t n) {
		pending = m;
		want = n;
		args.clear();
	};
	/* a marker byte: whether it is one where the run stands */
	auto marker = [&](const Line &a) {
		uint8_t m = (uint8_t)a.value;

		switch (state) {
		case before:
			if (m == M_START) {
				state = program;
				out.started = true;
				t0 = a.us;
			} else if (m == M_FAILED) {
				expect(m, 1);
			} else {
				return false;
			}
			return true;
		case program:
			if (m == M_TICK) {
				state = tick;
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
				out.dos.back().us_end = a.us - t0;
				state = program;
			} else if (m == M_EXIT) {
				expect(m, 1);
			} else if (m == M_UNSUPPORTED) {
				expect(m, 2);
			} else {
				return false;
			}
			return true;
		case tick:
			if (m == M_TICK)
				depth++;
			else if (m == M_TICK_END && !--depth)
				state = program;
			return m == M_TICK || m == M_TICK_END;
		case ended:
			break;
		}
		return false;
	};
	/* the bytes after a marker, once all have come */
	auto arguments = [&](int64_t us) {
		switch (pending) {
		case M_DOS:
			out.dos.push_back(
			    {us, us, args[0], args[1], args[2], {}, out.ports.size()});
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
		out.us_end = us;
	};
	/* an access that is no marker */
	auto plain = [&](const Line &a) {
		int64_t us = a.us - t0;

		if (state == program) {
			out.ports.push_back(
			    {us, (uint16_t)a.addr, (uint8_t)a.value, a.write, (uint8_t)a.size});
			out.us_end = us;
		} else if (state == dos && a.write && a.addr == 0xe9) {
			out.dos.back().out += (char)a.value;
		}
	};

	while (state != ended && std::fgets(buf, sizeof(buf), f.get())) {
		if (!parse(buf, l) || l.addr > 0xffff)
			continue;
		if (want && on_port80(l)) {
			args.push_back((uint8_t)l.value);
			if (!--want)
				arguments(l.us - t0);
			continue;
		}
		if (keyed) {
			keyed = false;
			if (on_port80(l) && marker(l))
				continue;
			plain(key); /* not a marker after all */
		}
		if (on_port80(l) && l.value == KEY) {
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
