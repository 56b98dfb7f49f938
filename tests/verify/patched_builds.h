/*
 * The patched builds of PITDEMO.COM, as each patch's first lines declare
 * it (each NAME.patch in tests/verify/patches; tests/verify/CMakeLists.txt makes the
 * table from them).
 */
#ifndef TESTS_PATCHED_BUILDS_H
#define TESTS_PATCHED_BUILDS_H

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fault_code.h"

struct PatchedBuild {
	const char *name;			/* the patch's */
	const char *com;			/* under PATCHED_DIR */
	std::vector<std::string> cases;		/* the verifier's cases it runs in */
	std::optional<verify::FaultCode> fault; /* what they must show; none: they must hold */
	bool on_cpu;				/* the simulated PC's CPU finds the fault too */
};

inline const std::vector<PatchedBuild> &patched_builds()
{
	static const std::vector<PatchedBuild> builds = {
#include "patched_builds.inc"
	};
	return builds;
}

inline void PrintTo(const PatchedBuild &b, std::ostream *o)
{
	*o << b.com;
}

#endif
