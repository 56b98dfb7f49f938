/* What the speaker played, measured from a PCM WAV file. */
#ifndef EMU_WAV_H
#define EMU_WAV_H

#include <filesystem>
#include <string>
#include <vector>

namespace emu {

/* One stretch of square wave: edges less than 20 ms apart. */
struct Tone {
	double start_ms;
	double ms; /* from its first rising edge to one period past its last */
	double hz; /* rising edges per second over that stretch */
	int cycles;
};

struct Sound {
	bool read = false;
	std::string error;
	double ms = 0; /* length of the whole file */
	std::vector<Tone> tones;
};

/* The tones in samples of one channel at rate samples per second. */
std::vector<Tone> find_tones(const std::vector<int> &samples, int rate);

Sound read_wav(const std::filesystem::path &wav);

} // namespace emu

#endif
