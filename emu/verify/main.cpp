/*
 * pitverify PATH.COM: runs the program on emulated PCs and says whether
 * it does exactly what PITDEMO must. Exit status 0 when every case holds,
 * 1 when the program is at fault, 2 when it could not be judged.
 */
#include <iostream>
#include <unistd.h>

#include "cli.h"
#include "input.h"
#include "interrupt_guard.h"
#include "page.h"
#include "process.h"
#include "record.h"
#include "run_dir.h"
#include "verify.h"

namespace fs = std::filesystem;

namespace {

/* This run's own folder: under --workdir, or NAME.verify beside the
 * program, or a fresh temporary one where that cannot be written or
 * cannot be handed to an emulator. */
bool run_folder(const verify::CommandLine &cl, const std::string &me, fs::path &dir,
		std::string &error)
{
	if (!cl.runs.empty())
		return verify::make_run_dir(cl.runs, dir, error);
	fs::path beside = verify::runs_beside(cl.com);
	if (!verify::plain_for_emulators(beside))
		std::cerr << me << ": " << beside.string()
			  << " is a path emulators cannot take; this run's files go to a "
			     "temporary folder\n";
	else if (verify::make_run_dir(beside, dir, error) && access(dir.c_str(), W_OK) == 0)
		return true;
	return emu::make_temp_dir("pitverify", dir, error);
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
		std::cerr << me << ": " << why << "; no case was run\n";
		return 2;
	}
	std::error_code ec;
	fs::path json = cl.json.empty() ? fs::path() : fs::absolute(cl.json, ec);
	if (!json.empty() && access(json.parent_path().c_str(), W_OK) != 0) {
		std::cerr << me << ": cannot write the record to " << json.string()
			  << ": its folder is missing or not writable; no case was run\n";
		return 2;
	}
	verify::RemoveOnInterrupt interrupt(me);
	fs::path dir;
	std::string error;
	if (!run_folder(cl, me, dir, error)) {
		std::cerr << me << ": no folder for this run: " << error << "\n";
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
	std::cout << verify::report_text(record);
	if (!verify::write_record(record, json, error)) {
		std::cerr << me << ": " << error << "\n";
		return 2;
	}
	std::cout << "Full record: " << json.string() << "\n";

	if (!write_page(nlohmann::json::parse(verify::record_json(record).dump()), record.page,
			error)) {
		std::cerr << me << ": " << error << "\n";
		return 2;
	}
	std::cout << "Page: " << record.page << "\n";
	return verify::exit_code(record.verdict());
}
