/*
 * pitpage RECORD.json [-o FILE]: writes the page of a verification (one
 * HTML file, its recordings linked) from the verifier's record.
 */
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "command_line.h"
#include "page.h"
#include "record_json.h"

namespace fs = std::filesystem;

namespace {

/* Where a parse stopped, in words: the line and column, and what is there. */
std::string parse_problem(const std::string &text, size_t byte)
{
	// The parser counts bytes from 1 and reports one past the last when the input ends too early,
	// so a position outside the text means a cut value.
	if (byte == 0 || byte > text.size())
		return "it ends in the middle of a value (the file is cut short?)";
	size_t line = 1, column = 1;
	for (size_t i = 0; i + 1 < byte; i++) {
		column++;
		if (text[i] == '\n') {
			line++;
			column = 1;
		}
	}
	const unsigned char c = (unsigned char)text[byte - 1];
	char what[32];
	if (c >= 0x20 && c < 0x7f)
		std::snprintf(what, sizeof what, "'%c'", c);
	else
		std::snprintf(what, sizeof what, "byte 0x%02X", c);
	return "at line " + std::to_string(line) + ", column " + std::to_string(column) +
	       " it holds " + what + ", which no JSON value has there";
}

/* The record's JSON from the file; false with what is wrong with it. */
bool read_record(const fs::path &path, nlohmann::json &record, std::string &why)
{
	std::error_code ec;
	// Asked first because on some systems a folder opens like a file and fails only when read.
	// With ec the check does not throw; if it fails, the open below reports the problem.
	if (fs::is_directory(path, ec)) {
		why = "is a folder, not a verifier's record (a run's folder holds one as "
		      "record.json)";
		return false;
	}
	std::ifstream in(path, std::ios::binary);
	if (!in) {
		why = "cannot be read: " + std::string(std::strerror(errno));
		return false;
	}
	std::string text((std::istreambuf_iterator<char>(in)), {});
	if (in.bad()) {
		why = "cannot be read: " + std::string(std::strerror(errno));
		return false;
	}
	// A file of nothing but JSON whitespace gets its own message, as the parser would only report
	// an early end.
	if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
		why = "is empty, not a verifier's record";
		return false;
	}
	try {
		record = nlohmann::json::parse(text);
	} catch (const nlohmann::json::parse_error &e) {
		why = "is not JSON: " + parse_problem(text, e.byte);
		return false;
	}
	return true;
}

int run(int argc, char **argv)
{
	emu::OptionParser app{
	    "Writes the page of a verification: one HTML file with each case's verdict, "
	    "setting, output, figures and faults, a timeline picture of the run and "
	    "the speaker's recording (linked, beside it in the case's folder). Exit "
	    "status: 0 when the page is written, 2 when it could not be (no such "
	    "record, not JSON, not a record of this verifier's schema, or one of no "
	    "cases, no place to write).",
	    "pitpage"};
	std::string record_path, out;
	app.option("RECORD", record_path, "the verifier's record (JSON)").required().type_name("");
	app.option("-o,--output", out,
		   "the page to write (default: the record's \"page\", else index.html "
		   "in the record's \"workdir\", else beside the record)")
	    .type_name("FILE");
	// A status of 0 or more ends the program here with that status; a negative one means carry on.
	if (int status = app.parse(argc, argv); status >= 0)
		return status;

	nlohmann::json record;
	if (std::string why; !read_record(record_path, record, why)) {
		std::cerr << "pitpage: " << record_path << " " << why << "\n";
		return 2;
	}
	// Must come before the lookups below, since value() throws on JSON that is not an object.
	if (std::string why; !verify::is_record(record, why)) {
		std::cerr << "pitpage: " << record_path << ": " << why << "\n";
		return 2;
	}
	// The first non-empty choice wins: -o, then "page", then index.html in "workdir", then the
	// record's own name, so runs/a.json gives runs/a.html. The null default lets a missing field,
	// or one that is not a string, be passed over without an exception. Relative paths from the
	// record are taken from the current folder, not from the record's.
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
	// Standard output carries just the page's path, with errors on standard error, so a script can
	// capture it.
	std::cout << html.string() << "\n";
	return 0;
}

} // namespace

int main(int argc, char **argv)
{
	return emu::guarded_main("pitpage", argc, argv, run);
}
