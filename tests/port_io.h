/* A run's port traffic as the tests compare it: accesses, and the wait's polls folded. */
#ifndef TESTS_PORT_IO_H
#define TESTS_PORT_IO_H

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

#include "pc.h"

namespace port_io {

struct Io {
	bool out;
	uint16_t port;
	uint8_t value; /* for reads: not compared */
	bool operator==(const Io &o) const
	{
		return out == o.out && port == o.port && (!out || value == o.value);
	}
};

inline std::ostream &operator<<(std::ostream &os, const Io &io)
{
	char s[32];
	snprintf(s, sizeof(s), io.out ? "out %02X -> %02X" : "in %02X", io.port, io.value);
	return os << s;
}

inline Io W(uint16_t port, uint8_t value)
{
	return {true, port, value};
}

inline Io R(uint16_t port)
{
	return {false, port, 0};
}

inline std::vector<Io> io_of(const std::vector<sim::PortAccess> &trace)
{
	std::vector<Io> v;
	for (const sim::PortAccess &a : trace)
		v.push_back({a.out, a.port, a.value});
	return v;
}

/* The run's traffic with the wait's latch-and-read polls of counter 0
 * folded into one marker; the polls must come in whole, unbroken threes. */
inline std::vector<Io> fold_wait(const std::vector<Io> &io, int &polls)
{
	std::vector<Io> v;
	polls = 0;
	for (size_t i = 0; i < io.size(); i++) {
		if (i + 2 < io.size() && io[i] == W(0x43, 0x00) && io[i + 1] == R(0x40) &&
		    io[i + 2] == R(0x40)) {
			if (!polls++)
				v.push_back(W(0xFFFF, 0));
			i += 2;
			continue;
		}
		v.push_back(io[i]);
	}
	return v;
}

} // namespace port_io

#endif
