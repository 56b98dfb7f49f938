/*
 * Builds input for the page tests: a stored JSON record has its paths moved under a given folder,
 * and square-wave WAV files are synthesised for its cases. load_fixture takes a case's listed
 * pieces, or its tone figures where no pieces are listed, and write_wav turns them into header and
 * samples.
 */
#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "fixture.h"

namespace pagetest {

namespace fs = std::filesystem;

namespace {

// Lowest byte first, as WAV wants: 44100 in 4 bytes goes out as 44 AC 00 00.
void put(std::ofstream &f, uint32_t v, int bytes)
{
	for (int i = 0; i < bytes; i++)
		f.put((char)(v >> (8 * i) & 0xff));
}

} // namespace

void write_wav(const fs::path &wav, const std::vector<Piece> &pieces, bool sizes_zero)
{
	const int rate = 44100;
	size_t n = 0;
	// Each piece is cut to whole samples just as in the writing loop, so the header's data size
	// matches: 0.3 ms is 13.23, so 13 samples.
	for (const Piece &p : pieces)
		n += (size_t)(p.ms * rate / 1000);
	uint32_t data = (uint32_t)(n * 2);
	std::ofstream f(wav, std::ios::binary);
	f << "RIFF";
	// The RIFF size leaves out the first 8 of the header's 44 bytes, hence 36.
	put(f, sizes_zero ? 0 : 36 + data, 4);
	f << "WAVEfmt ";
	put(f, 16, 4);
	put(f, 1, 2); /* PCM */
	put(f, 1, 2); /* mono */
	put(f, rate, 4);
	put(f, rate * 2, 4);
	put(f, 2, 2);
	put(f, 16, 2);
	f << "data";
	put(f, sizes_zero ? 0 : data, 4);
	for (const Piece &p : pieces)
		for (size_t i = 0, k = (size_t)(p.ms * rate / 1000); i < k; i++) {
			// t counts cycles and its fraction picks the half: at 882 Hz a cycle is 50 samples, 25
			// high, then 25 low.
			double t = (double)i * p.hz / rate;
			int16_t v = p.hz <= 0 ? 0 : t - (long)t < 0.5 ? 12000 : -12000;
			put(f, (uint16_t)v, 2);
		}
}

void write_square_wav(const fs::path &wav, double hz, double ms, double ms_before, bool sizes_zero)
{
	write_wav(wav, {{0, ms_before}, {hz, ms}}, sizes_zero);
}

nlohmann::json load_fixture(const std::string &name, const fs::path &dir)
{
	std::ifstream in(fs::path(PAGE_FIXTURES) / (name + ".json"));
	if (!in)
		throw std::runtime_error("no fixture " + name);
	nlohmann::json r = nlohmann::json::parse(in);
	r["workdir"] = dir.string();
	r["page"] = (dir / "index.html").string();
	for (auto &c : r["cases"]) {
		fs::path cdir = dir / c["name"].get<std::string>();
		fs::create_directories(cdir);
		c["dir"] = cdir.string();
		if (c["wav"].is_null())
			continue;
		c["wav"] = (cdir / "speaker.wav").string();
		if (c.contains("fixture_recording")) { /* the pieces the real one held */
			std::vector<Piece> pieces;
			for (const auto &p : c["fixture_recording"])
				pieces.push_back({p["hz"], p["ms"]});
			c.erase("fixture_recording");
			write_wav(c["wav"].get<std::string>(), pieces, false);
			continue;
		}
		double hz = 850.67, ms = 4000;
		for (const auto &f : c["figures"]) {
			if (f["key"] == "tone_hz")
				hz = f["value"];
			if (f["key"] == "tone_ms")
				ms = f["value"];
		}
		write_square_wav(c["wav"].get<std::string>(), hz, ms, 0.3,
				 c["emulator"] == "Bochs");
	}
	return r;
}

} // namespace pagetest
