/*
 * pitpage RECORD.json [-o FILE]: writes the page of a verification (one
 * HTML file, its recordings linked) from the verifier's record.
 */
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>

#include "command_line.h"
#include "page.h"
#include "record_json.h"

namespace fs = std::filesystem;

namespace {

int run(int argc, char **argv)
{
	CLI::App app{"Writes the page of a verification: one HTML file with each case's verdict, "
		     "setting, output, figures and faults, a timeline picture of the run and "
		     "the speaker's recording (linked, beside it in the case's folder). Exit "
		     "status: 0 when the page is written, 2 when it could not be (no such "
		     "record, not JSON, not a record of this verifier's schema, or one of no "
		     "cases, no place to write).",
		     "pitpage"};
	std::string record_path, out;
	app.add_option("RECORD", record_path, "the verifier's record (JSON)")
	    ->required()
	    ->type_name("");
	app.add_option("-o,--output", out,
		       "the page to write (default: the record's \"page\", else index.html "
		       "in the record's \"workdir\", else beside the record)")
	    ->type_name("FILE");
	if (int status = emu::parse_command_line(app, argc, argv); status >= 0)
		return status;

	nlohmann::json record;
	std::ifstream in(record_path);
	if (!in) {
		std::cerr << "pitpage: cannot read " << record_path << "\n";
		return 2;
	}
	try {
		in >> record;
	} catch (const std::exception &e) {
		std::cerr << "pitpage: " << record_path << " is not JSON: " << e.what() << "\n";
		return 2;
	}
	if (std::string why; !verify::is_record(record, why)) {
		std::cerr << "pitpage: " << record_path << ": " << why << "\n";
		return 2;
	}
	fs::path html = out;
	if (html.empty() && record.value("page", nlohmann::json()).is_string())
		html = record["page"].get<std::string>();
	if (html.empty() && record.value("workdir", nlohmann::json()).is_string())
		html = fs::path(record["workdir"].get<std::string>()) / "index.html";
	if (html.empty())
		html = fs::path(record_path).replace_extension(".html");
	std::string error;
	if (!write_page(record, html, error)) {
		std::cerr << "pitpage: " << error << "\n";
		return 2;
	}
	std::cout << html.string() << "\n";
	return 0;
}

} // namespace

int main(int argc, char **argv)
{
	return emu::guarded_main("pitpage", argc, argv, run);
}
