/* A case's run as an SVG picture: time on the x axis, a lane per kind of
 * thing the program did, the speaker's recording at the bottom. */
#ifndef PAGE_TIMELINE_H
#define PAGE_TIMELINE_H

#include <nlohmann/json.hpp>
#include <string>

#include "recording.h"

namespace page {

/* The picture for one case of the record; id names the <svg> element. */
std::string timeline_svg(const nlohmann::json &c, const Recording &rec, const std::string &id);

/* A few periods of the recording from the middle of its first tone. */
std::string periods_svg(const Recording &rec, const std::string &id);

} // namespace page

#endif
