/*
 * The speaker's square wave from QEMU's WAV recording. Its edges are
 * smoothed by resampling, so each rising edge is placed where the signal
 * crosses half-way between its lowest and highest level.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "wav.h"

namespace emu {

namespace {

unsigned le(const std::string &d, size_t at, int bytes)
{
	unsigned v = 0;

	for (int i = bytes - 1; i >= 0; i--)
		v = v << 8 | (uint8_t)d[at + i];
	return v;
}

} // namespace

std::vector<Tone> find_tones(const std::vector<int> &samples, int rate)
{
	std::vector<Tone> tones;
	std::vector<double> edges;

	if (samples.size() < 2)
		return tones;
	auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
	double mid = (*lo + *hi) / 2.0;

	if (*hi - *lo < 64) /* silence, or next to it */
		return tones;
	for (size_t i = 1; i < samples.size(); i++)
		if (samples[i - 1] < mid && samples[i] >= mid)
			edges.push_back(i - 1 +
					(mid - samples[i - 1]) / (samples[i] - samples[i - 1]));

	const double gap = 0.020 * rate;
	size_t first = 0;

	for (size_t i = 1; i <= edges.size(); i++) {
		if (i < edges.size() && edges[i] - edges[i - 1] < gap)
			continue;
		/* [first, last]: one stretch; an edge into or out of silence
		 * falls off the beat and is left out */
		size_t last = i - 1;
		if (last - first >= 4) {
			std::vector<double> periods;
			for (size_t j = first + 1; j <= last; j++)
				periods.push_back(edges[j] - edges[j - 1]);
			std::nth_element(periods.begin(), periods.begin() + periods.size() / 2,
					 periods.end());
			double median = periods[periods.size() / 2];
			auto beat = [&](size_t j) {
				return std::fabs(edges[j] - edges[j - 1] - median) < 0.1 * median;
			};
			if (!beat(first + 1))
				first++;
			if (!beat(last))
				last--;
		}
		if (last > first) {
			int cycles = (int)(last - first);
			double span = edges[last] - edges[first];
			double hz = cycles * (double)rate / span;

			tones.push_back({edges[first] * 1000 / rate, (span / rate + 1 / hz) * 1000,
					 hz, cycles});
		}
		first = i;
	}
	return tones;
}

Sound read_wav(const std::filesystem::path &wav)
{
	std::ifstream in(wav, std::ios::binary);
	std::string d(std::istreambuf_iterator<char>(in), {});
	unsigned channels = 0, rate = 0, bits = 0;
	size_t at = 12, data = 0, length = 0;
	Sound s;

	if (d.size() < 12 || d.compare(0, 4, "RIFF") || d.compare(8, 4, "WAVE")) {
		s.error = wav.string() + " is not a WAV file";
		return s;
	}
	while (at + 8 <= d.size()) {
		size_t n = le(d, at + 4, 4);

		if (!d.compare(at, 4, "fmt ") && n >= 16 && at + 24 <= d.size()) {
			if (le(d, at + 8, 2) != 1) {
				s.error = "the WAV file is not PCM";
				return s;
			}
			channels = le(d, at + 10, 2);
			rate = le(d, at + 12, 4);
			bits = le(d, at + 22, 2);
		} else if (!d.compare(at, 4, "data")) {
			data = at + 8;
			/* a recording cut short leaves the header's sizes unwritten */
			length = std::min(n ? n : d.size(), d.size() - data);
			break;
		}
		at += 8 + n + (n & 1);
	}
	if (!data || !channels || !rate || (bits != 8 && bits != 16)) {
		s.error = "the WAV file has no 8- or 16-bit PCM data";
		return s;
	}
	size_t frame = channels * bits / 8;
	std::vector<int> samples;

	for (size_t i = data; i + frame <= data + length; i += frame)
		samples.push_back(bits == 8 ? (int)(uint8_t)d[i] - 128 : (int16_t)le(d, i, 2));
	s.read = true;
	s.ms = samples.size() * 1000.0 / rate;
	s.tones = find_tones(samples, (int)rate);
	return s;
}

} // namespace emu
