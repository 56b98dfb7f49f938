/*
 * Where a .COM's bytes go: each instruction charged to the part of the
 * program its source came from (inlined code to the function it was
 * written in), the loaded data sections as data, the rest as "other".
 */
#ifndef COMSIZE_PARTS_H
#define COMSIZE_PARTS_H

#include <map>
#include <string>
#include <vector>

#include "listing.h"

namespace comsize {

/* Charges code of FILE (relative to the source root; a folder ends in '/')
 * and FUNCTION (qualified, without arguments; empty: any) to PART. */
struct Rule {
	std::string file, function, part;
};

/* PITDEMO.COM's parts, in the order the table shows them. */
const std::vector<Rule> &pitdemo_rules();
const std::vector<std::string> &pitdemo_parts();

struct PartSize {
	unsigned bytes = 0;
	unsigned prefixes = 0; /* 0x66/0x67 prefix bytes within them */
};

struct Breakdown {
	std::map<std::string, PartSize> parts;
	/* part -> "file function" -> size, for a closer look */
	std::map<std::string, std::map<std::string, PartSize>> detail;
	unsigned image = 0; /* bytes from the first loaded byte to the last */
};

/* "rt::itoa" for "_ZN2rt4itoaEiPci.constprop.0"; names that are not
 * mangled stay as they are. */
std::string function_name(const std::string &mangled);

Breakdown break_down(const Listing &listing, const std::vector<Rule> &rules,
		     const std::string &root);

} // namespace comsize

#endif
