/*
 * pitverify PATH.COM: runs the program on emulated PCs and says whether
 * it does exactly what PITDEMO must. Exit status 0 when every case holds,
 * 1 when the program is at fault, 2 when it could not be judged.
 */
#include <iostream>
#include <unistd.h>

#include "cli.h"
#include "cp866.h"
#include "input.h"
#include "interrupt_guard.h"
#include "page.h"
#include "process.h"
#include "record.h"
#include "run_dir.h"
#include "verify.h"
#include "whole_file.h"

namespace fs = std::filesystem;

namespace {

/* This run's own folder: under --workdir, or NAME.verify beside the
 * program whatever its path holds (the emulators see only copies of
 * the program under names of their own), or a fresh temporary one where
 * the program's folder cannot be written, which is said. */
bool run_folder(const verify::CommandLine &cl, const std::string &me, fs::path &dir,
		std::string &error)
{
	if (!cl.runs.empty())
		return verify::make_run_dir(cl.runs, dir, error);
	fs::path beside = verify::runs_beside(cl.com);
	if (verify::make_run_dir(beside, dir, error) && access(dir.c_str(), W_OK) == 0)
		return true;
	std::error_code ec;
	if (!dir.empty())
		fs::remove(dir, ec); /* made, but not writable after all */
	if (!emu::make_temp_dir("pitverify", dir, error))
		return false;
	std::cerr << me << ": " << emu::escape_controls(beside.string())
		  << " cannot be written; this run's files go to "
		  << emu::escape_controls(dir.string()) << " (--workdir DIR puts them elsewhere)\n";
	return true;
}

} // namespace

int main(int argc, char **argv)
{
	verify::CommandLine cl;
	std::string out, err, me = verify::tool_name(argc, argv);

	int status = verify::parse_command_line(argc, argv, cl, out, err);
	if (status >= 0) {
		std::cout << out;
		std::cerr << err;
		return status;
	}
	uintmax_t bytes = 0;
	std::string why = verify::refuse_input(cl.com, bytes);
	if (!why.empty()) {
		std::cerr << me << ": " << emu::escape_controls(why) << "; no case was run\n";
		return 2;
	}
	/* a record that cannot be written is said before any case runs */
	std::error_code ec;
	fs::path json = cl.json.empty() ? fs::path() : fs::absolute(cl.json, ec);
	std::string error;
	if (!json.empty() && !emu::can_write_whole_file(json, error)) {
		std::cerr << me << ": " << emu::escape_controls(error)
			  << ", so the record cannot go there; no case was run\n";
		return 2;
	}
	verify::RemoveOnInterrupt interrupt(me);
	fs::path dir;
	if (!run_folder(cl, me, dir, error)) {
		std::cerr << me << ": no folder for this run: " << emu::escape_controls(error)
			  << "\n";
		return 2;
	}
	cl.options.workdir = dir;
	interrupt.guard(dir);

	verify::Record record;
	{
		verify::Progress progress(std::cerr, isatty(STDERR_FILENO));
		cl.options.progress = &progress;
		record = verify::verify_program(cl.com, cl.options);
	}
	interrupt.release();
	if (json.empty())
		json = dir / "record.json";

	/* the files first: what could not be written is said before the verdict */
	std::string record_error, page_error;
	const bool recorded = verify::write_record(record, json, record_error);
	const bool paged = write_page(nlohmann::json::parse(verify::record_json(record).dump()),
				      record.page, page_error);
	for (const std::string *e : {&record_error, &page_error})
		if (!e->empty())
			std::cerr << me << ": " << emu::escape_controls(*e) << "\n";
	std::cout << verify::report_text(record);
	if (recorded)
		std::cout << "Full record: " << emu::escape_controls(json.string()) << "\n";
	if (paged)
		std::cout << "Page: " << emu::escape_controls(record.page) << "\n";
	if (!recorded || !paged) {
		std::cout << "Not all of this run's files could be written (said above): exit "
			     "status 2\n";
		return 2;
	}
	return verify::exit_code(record.verdict());
}
