/* The host build's tie between the bottom layer and the PC of the run under way. */
#ifndef SIM_HOST_CURRENT_H
#define SIM_HOST_CURRENT_H

#include "../pc.h"

namespace sim {

/* The PC the bottom layer talks to while a run is under way. */
Pc *current();

} // namespace sim

#endif
