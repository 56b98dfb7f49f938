/* A fixture record set up in a folder of its own: its paths pointed
 * there, and a recording written for each case that has one. */
#ifndef TESTS_PAGE_FIXTURE_H
#define TESTS_PAGE_FIXTURE_H

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pagetest {

/* A piece of a recording: a square wave of hz for ms (hz 0: silence). */
struct Piece {
	double hz, ms;
};
/* A recording of the pieces one after another, at 44.1 kHz, 16-bit mono. */
void write_wav(const std::filesystem::path &wav, const std::vector<Piece> &pieces,
	       bool sizes_zero = false);

/* A square wave of hz for ms at 44.1 kHz, 16-bit mono, after ms_before
 * of silence; with sizes_zero the header's sizes are left 0 (as Bochs
 * leaves them). */
void write_square_wav(const std::filesystem::path &wav, double hz, double ms, double ms_before,
		      bool sizes_zero = false);

/* The fixture tests/page/fixtures/NAME.json moved into dir: the record's
 * and each case's paths under dir, each recording written there. */
nlohmann::json load_fixture(const std::string &name, const std::filesystem::path &dir);

} // namespace pagetest

#endif
