/* A folder of its own for each verification, so runs at once never share. */
#ifndef VERIFY_RUN_DIR_H
#define VERIFY_RUN_DIR_H

#include <filesystem>
#include <string>

namespace verify {

/* PARENT/<UTC time>-<pid>, made new (a suffix if that name is taken);
 * PARENT is made if missing. The result is absolute. */
bool make_run_dir(const std::filesystem::path &parent, std::filesystem::path &dir,
		  std::string &error);

/* Where a program's runs go by default: NAME.verify beside it. */
std::filesystem::path runs_beside(const std::filesystem::path &com);

} // namespace verify

#endif
