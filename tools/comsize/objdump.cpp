/* objdump run as every tool here runs a program (emu/common/process.h): an
 * argument vector, no shell; its listing read from a private folder. */
#include "objdump.h"

#include <stdexcept>
#include <vector>

#include "process.h"

namespace comsize {

std::string objdump_listing(const std::string &objdump, const std::string &elf)
{
	/* the code is real mode's: 16-bit unless a prefix says otherwise */
	const std::vector<std::string> args = {objdump,		  "-h",	       "-dl", "-M",
					       "i8086",		  "--inlines", "-w",  "-z",
					       "--insn-width=16", "--",	       elf};
	emu::TempDir dir;
	std::string error;
	if (!dir.make("comsize", error))
		throw std::runtime_error(error);
	const auto listing = dir.path() / "listing.txt";
	const emu::ProcessRun run = emu::run_process(args, {}, listing, 60);
	if (!run.started)
		throw std::runtime_error(run.error.empty() ? "could not start " + objdump
							   : run.error);
	if (run.interrupted)
		throw std::runtime_error("interrupted");
	std::string out = emu::slurp(listing);
	if (run.exit_status != 0)
		throw std::runtime_error(objdump + " failed on " + elf +
					 (run.timed_out ? " (no end in 60 s)" : "") + ": " +
					 out.substr(0, 500));
	return out;
}

} // namespace comsize
