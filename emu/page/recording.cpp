/*
 * Reads the first channel of a PCM WAV file into signed samples and finds where the signal starts
 * and its longest tone. read_recording() walks the file's chunks and returns at the first data
 * chunk that follows a usable fmt chunk; on failure read stays false and error says why.
 * Recording::range() then looks up the extremes of a span of time in those samples.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "recording.h"
#include "wav.h"

namespace page {

namespace {

uint32_t little(const std::string &d, size_t at, int n)
{
	uint32_t v = 0;
	for (int i = n - 1; i >= 0; i--)
		v = v << 8 | (uint8_t)d.at(at + i);
	return v;
}

} // namespace

bool Recording::range(double from_ms, double to_ms, int &lo, int &hi) const
{
	long a = std::max(0L, (long)(from_ms * rate / 1000));
	// The extra sample keeps a very short span from being empty: at 8000 Hz, 1.0 to 1.05 ms gives
	// a = 8 and b = 9.
	long b = std::min((long)samples.size(), (long)(to_ms * rate / 1000) + 1);
	if (a >= b)
		return false;
	auto [l, h] = std::minmax_element(samples.begin() + a, samples.begin() + b);
	lo = *l;
	hi = *h;
	return true;
}

Recording read_recording(const std::filesystem::path &wav)
{
	Recording r;
	std::ifstream in(wav, std::ios::binary);
	std::string d(std::istreambuf_iterator<char>(in), {});
	unsigned channels = 0, bits = 0;
	size_t at = 12;

	if (d.size() < 44 || d.compare(0, 4, "RIFF") || d.compare(8, 4, "WAVE")) {
		r.error = "no WAV file at " + wav.string();
		return r;
	}
	while (at + 8 <= d.size()) {
		std::string id = d.substr(at, 4);
		size_t n = little(d, at + 4, 4);
		if (id == "fmt " && at + 24 <= d.size() && little(d, at + 8, 2) == 1) {
			channels = little(d, at + 10, 2);
			r.rate = (int)little(d, at + 12, 4);
			bits = little(d, at + 22, 2);
		} else if (id == "data" && channels && r.rate && (bits == 8 || bits == 16)) {
			size_t end = n ? std::min(d.size(), at + 8 + n) : d.size();
			// One step covers a sample of every channel; reading at its start picks the first.
			size_t step = channels * bits / 8;
			// 8-bit WAV samples are unsigned around 128, 16-bit ones signed.
			for (size_t i = at + 8; i + step <= end; i += step)
				r.samples.push_back(bits == 8 ? (uint8_t)d[i] - 128
							      : (int16_t)little(d, i, 2));
			r.read = true;
			std::vector<emu::Tone> tones = emu::find_tones(r.samples, r.rate);
			if (!r.samples.empty()) {
				auto [lo, hi] =
				    std::minmax_element(r.samples.begin(), r.samples.end());
				// The first sample is taken as the resting level, and a quarter of the full swing
				// as the threshold. A flat recording has gap 0 and keeps onset_ms at -1.
				int rest = r.samples[0], gap = (*hi - *lo) / 4;
				for (size_t i = 0; i < r.samples.size() && gap > 0; i++)
					if (std::abs(r.samples[i] - rest) > gap) {
						r.onset_ms = i * 1000.0 / r.rate;
						break;
					}
			}
			/* the tone: the longest (before it, a speaker left on at
			 * the start may tick at the BIOS's counter 2) */
			auto tone = std::max_element(
			    tones.begin(), tones.end(),
			    [](const emu::Tone &a, const emu::Tone &b) { return a.ms < b.ms; });
			if (tone != tones.end()) {
				r.tone_start_ms = tone->start_ms;
				r.tone_ms = tone->ms;
				r.tone_hz = tone->hz;
			}
			return r;
		}
		// Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
		at += 8 + n + (n & 1);
	}
	r.error = wav.string() + " holds no 8- or 16-bit PCM samples";
	return r;
}

} // namespace page
