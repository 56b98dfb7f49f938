/* The speaker's recording as samples, for drawing it. */
#ifndef PAGE_RECORDING_H
#define PAGE_RECORDING_H

#include <filesystem>
#include <string>
#include <vector>

namespace page {

struct Recording {
	bool read = false;
	std::string error;
	int rate = 0;
	std::vector<int> samples;  /* the first channel */
	double onset_ms = -1;	   /* where the signal first leaves its resting level */
	double tone_start_ms = -1; /* the longest tone's first rising edge */
	double tone_ms = 0, tone_hz = 0;

	double ms() const
	{
		return rate ? samples.size() * 1000.0 / rate : 0;
	}
	/* Lowest and highest sample in [from_ms, to_ms); false if none there. */
	bool range(double from_ms, double to_ms, int &lo, int &hi) const;
};

/* A PCM WAV file of 8 or 16 bits; a header left with size 0 (a recording
 * cut short) is read to the file's end. */
Recording read_recording(const std::filesystem::path &wav);

} // namespace page

#endif
