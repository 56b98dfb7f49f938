#include "guest_clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "hw/pit.h"
#include "pit_reads.h"

namespace verify {

Counter0Clock::Counter0Clock(const emu::QemuCase &c)
    : mode3_(c.counter0_mode3), period_(pit_period(c.counter0_count, c.counter0_mode3))
{
}

int64_t Counter0Clock::reloads(const emu::Irq0Edges &e) const
{
	return mode3_ ? (int64_t)e.rises + e.falls : (int64_t)e.rises;
}

int64_t Counter0Clock::next(unsigned count, const emu::Irq0Edges &e)
{
	/* a position from 1 to the period; the period itself at a reload (QEMU
	 * shows 65536 as 0 in either mode) */
	long at = pit_position((unsigned short)count, mode3_);
	if (at <= 0)
		at = period_;
	const int64_t n = reloads(e);
	int64_t t = base_ + (n - base_reloads_) * period_ - at;
	if (started_) {
		if (t < last_ && t + period_ >= last_)
			t += period_; /* the edge told late */
		else if (n == last_reloads_ + 1 && t - period_ >= last_ &&
			 t - period_ - last_ < period_ / 2)
			t -= period_; /* told early: the counts still fall towards it */
		t = std::max(t, last_);
	}
	started_ = true;
	last_ = t;
	last_reloads_ = n;
	return t;
}

void Counter0Clock::set(unsigned count, bool mode3, const emu::Irq0Edges &e)
{
	mode3_ = mode3;
	period_ = pit_period(count, mode3);
	base_reloads_ = last_reloads_ = reloads(e);
	base_ = last_ + period_; /* a full period from the last read on */
}

std::vector<Counter0Setting> counter0_settings(const emu::QemuCase &c, const emu::ProgramTrace &tr)
{
	std::vector<Counter0Setting> out;
	const std::vector<emu::PortAccess> &p = tr.ports;
	unsigned access = 3, low = 0;
	bool mode3 = c.counter0_mode3;
	PitReads pit;

	for (size_t i = 0; i < p.size(); i++) {
		const PitAccess a = pit.next(p[i], i);
		if (a.counter != 0)
			continue;
		if (a.kind == PitAccess::control) {
			access = (p[i].value & PM_ACCESS_MASK) >> 4;
			mode3 = pit_mode(p[i].value) == 3;
		} else if (a.kind == PitAccess::write) {
			if (access == 3 && !a.high) {
				low = p[i].value;
				continue;
			}
			const unsigned count = access == 3   ? low | (unsigned)p[i].value << 8
					       : access == 2 ? (unsigned)p[i].value << 8
							     : p[i].value;
			out.push_back(
			    {i, count, mode3, i + 1 < p.size() ? p[i + 1].edges : tr.edges});
		}
	}
	return out;
}

namespace {

/* A point of the run whose time is known: where it stands among the
 * accesses (2i before ports[i], 2i+1 at it), and its clocks. */
struct Known {
	size_t key;
	int64_t clocks;
};

/* A reading of counter 0: by the stand-in (its time goes to `to`, if
 * any), or the program's latched count; or counter 0 set anew. */
struct Reading {
	size_t key;
	unsigned count;
	emu::Irq0Edges edges;
	int64_t *to;
	const Counter0Setting *set = nullptr;
};

/* The program's whole reads of counter 0, each as the Reading of the
 * count latched for it, taken from the accesses one at a time: a poll
 * loop's millions are never held at once. */
class ProgramReadings
{
public:
	explicit ProgramReadings(const emu::ProgramTrace &tr) : tr_(tr)
	{
		advance();
	}
	/* The next one, or none. */
	const Reading *peek() const
	{
		return has_ ? &next_ : nullptr;
	}
	void advance()
	{
		for (has_ = false; !has_ && i_ < tr_.ports.size(); i_++) {
			const PitAccess a = pit_.next(tr_.ports[i_], i_);
			if (a.kind == PitAccess::read && a.whole && a.counter == 0) {
				next_ = {2 * a.latched_at + 1, a.count,
					 tr_.ports[a.latched_at].edges, nullptr};
				has_ = true;
			}
		}
	}

private:
	const emu::ProgramTrace &tr_;
	PitReads pit_;
	size_t i_ = 0;
	Reading next_{};
	bool has_ = false;
};

/* The clock as it stood from a point of the run on: where it was set anew. */
struct Regime {
	size_t key;
	Counter0Clock clock;
};

} // namespace

void set_guest_times(const emu::QemuCase &c, emu::ProgramTrace &tr)
{
	Counter0Clock clock(c);
	std::vector<Reading> readings;
	std::vector<Known> known;

	auto standin = [&](const emu::ClockReading &x, int64_t *to) {
		if (x.taken)
			readings.push_back({2 * x.before, x.count, x.edges, to});
	};
	standin(tr.start, nullptr);
	for (emu::DosCall &d : tr.dos) {
		d.us_begin = d.us_end = -1;
		standin(d.begin, &d.us_begin);
		standin(d.end, &d.us_end);
	}
	const std::vector<Counter0Setting> settings = counter0_settings(c, tr);
	std::vector<Reading> sets;
	sets.reserve(settings.size());
	for (const Counter0Setting &s : settings)
		sets.push_back({2 * s.after + 1, 0, s.edges, nullptr, &s});
	/* the three in the run's order, merged as they come: a reading
	 * before ports[i] comes before the program's count latched there; a
	 * count the program wrote to counter 0 after both at its access */
	ProgramReadings program(tr);
	size_t next_standin = 0, next_set = 0;
	auto next_in_order = [&](Reading &x) {
		const Reading *a =
		    next_standin < readings.size() ? &readings[next_standin] : nullptr;
		const Reading *b = program.peek();
		const Reading *s = next_set < sets.size() ? &sets[next_set] : nullptr;
		const Reading *first = a;
		for (const Reading *r : {b, s})
			if (r && (!first || r->key < first->key))
				first = r;
		if (!first)
			return false;
		x = *first;
		if (first == a)
			next_standin++;
		else if (first == b)
			program.advance();
		else
			next_set++;
		return true;
	};
	std::vector<Regime> regimes = {{0, clock}};
	/* the stand-in's points, whose times go to its DOS calls */
	std::vector<std::pair<size_t, int64_t *>> to;
	/* room for the most there can be, which costs no memory untouched: a
	 * vector grown point by point holds up to twice their size */
	known.reserve(readings.size() + tr.ports.size());
	int64_t last = 0;
	for (Reading x{}; next_in_order(x);) {
		if (x.set) {
			clock.set(x.set->count, x.set->mode3, x.edges);
			regimes.push_back({x.key, clock});
			continue;
		}
		last = clock.next(x.count, x.edges);
		if (x.to)
			to.emplace_back(known.size(), x.to);
		known.push_back({x.key, last});
	}
	if (known.empty())
		return; /* nothing tells the time: all stay 0 */
	const int64_t origin = tr.start.taken ? known.front().clocks : 0;
	auto us = [&](double clocks) {
		return (int64_t)std::llround((clocks - origin) * 1e6 / PIT_HZ);
	};
	for (const auto &[k, at] : to)
		*at = us((double)known[k].clocks);

	/* any other point at the next known one: a program's access came no
	 * later than the next reading of counter 0 (in a wait that polls, a
	 * few instructions before it); at the last known one when none comes
	 * after (the switch-off, a few instructions after the last poll). Not
	 * held to the reloads its IRQ 0 edges tell of within a period: QEMU
	 * tells of an edge a little before or some polls after the count
	 * shows it. But where the next reading is periods on (a
	 * wait that reads no counter 0: on the BIOS tick, or a busy loop),
	 * the access came in the period its edges tell, after the reload
	 * that began it (a wait on the tick ends just after one), and no
	 * earlier than the last known point */
	size_t next = 0, regime = 0;
	auto at = [&](size_t key, const emu::Irq0Edges *edges) {
		while (next < known.size() && known[next].key < key)
			next++;
		while (regime + 1 < regimes.size() && regimes[regime + 1].key < key)
			regime++;
		int64_t t = (next < known.size() ? known[next] : known.back()).clocks;
		if (edges) {
			const Counter0Clock &in = regimes[regime].clock;
			const int64_t end = in.period_end(*edges);
			/* (a period's slack: an edge told late) */
			if (next == known.size() || t > end + in.period())
				t = std::max(next ? known[next - 1].clocks : t, end - in.period());
		}
		return us((double)t);
	};
	size_t d = 0;
	for (size_t i = 0; i <= tr.ports.size(); i++) {
		for (; d < tr.dos.size() && tr.dos[d].before == i; d++) {
			emu::DosCall &call = tr.dos[d];
			if (call.us_begin < 0)
				call.us_begin = at(2 * i, nullptr);
			if (call.us_end < 0)
				call.us_end = call.us_begin;
		}
		if (i < tr.ports.size())
			tr.ports[i].us = at(2 * i + 1, &tr.ports[i].edges);
	}
	tr.us_end = std::max(tr.ports.empty() ? 0 : tr.ports.back().us, us((double)last));
}

} // namespace verify
