/*
 * QEMU's trace log, read line by line: a 4 s run of a program that polls
 * the timer logs about a million accesses. Before the stand-in's start
 * marker everything is the BIOS's and the stand-in's; after it, the
 * markers on port 0x80 tell the stand-in's and the BIOS tick's traffic
 * from the program's. The BIOS's brackets (C0 .. C1) nest: an interrupt
 * may come while a BIOS service runs.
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
	l.us = (int64_t)(sec * 1000000 + usec);
	return true;
}

/* Markers the stand-in writes to port 0x80 (see standin.S). */
enum : uint8_t {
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
	char buf[512];
	Line l;

	out = ProgramTrace{};
	if (!f) {
		error = "cannot read the trace " + log.string();
		return false;
	}
	while (state != ended && std::fgets(buf, sizeof(buf), f.get())) {
		if (!parse(buf, l) || l.addr > 0xffff)
			continue;
		int64_t us = l.us - t0;
		bool marker = l.write && l.addr == 0x80;

		if (marker && want) {
			args.push_back((uint8_t)l.value);
			if (--want)
				continue;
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
			continue;
		}
		if (state == before) {
			if (marker && l.value == M_START) {
				state = program;
				out.started = true;
				t0 = l.us;
			} else if (marker && l.value == M_FAILED) {
				pending = M_FAILED;
				want = 1;
				args.clear();
			}
			continue;
		}
		if (state == dos) {
			if (marker && l.value == M_DOS_END) {
				out.dos.back().us_end = us;
				state = program;
			} else if (l.write && l.addr == 0xe9) {
				out.dos.back().out += (char)l.value;
			} else if (marker && l.value == M_EXIT) {
				pending = M_EXIT;
				want = 1;
				args.clear();
			} else if (marker && l.value == M_UNSUPPORTED) {
				pending = M_UNSUPPORTED;
				want = 2;
				args.clear();
			}
			continue;
		}
		if (state == tick) {
			if (marker && l.value == M_TICK)
				depth++;
			else if (marker && l.value == M_TICK_END && !--depth)
				state = program;
			continue;
		}
		if (marker && (l.value == M_DOS || l.value == M_TICK || l.value == M_BREAK ||
			       l.value == M_EXIT)) {
			if (l.value == M_TICK) {
				state = tick;
				depth = 1;
				continue;
			}
			pending = (uint8_t)l.value;
			want = l.value == M_DOS ? 3 : 1;
			args.clear();
			continue;
		}
		out.ports.push_back({us, (uint16_t)l.addr, (uint8_t)l.value, l.write});
		out.us_end = us;
	}
	return true;
}

} // namespace emu
