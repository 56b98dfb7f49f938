/*
 * pitverify PATH.COM: runs the program on emulated PCs and says whether
 * it does exactly what PITDEMO must. Exit status 0 only when every case
 * holds, 1 when one fails, 2 when it could not be judged at all.
 */
#include <cstring>
#include <fstream>
#include <iostream>
#include <unistd.h>

#include "verify.h"

namespace fs = std::filesystem;

static int usage()
{
	std::cerr << "usage: pitverify [--json FILE] [--workdir DIR] [--case NAME]... "
		     "[--keep-trace] PATH.COM\ncases:";
	for (const std::string &n : verify::case_names())
		std::cerr << " " << n;
	std::cerr << "\n";
	return 2;
}

int main(int argc, char **argv)
{
	verify::Options options;
	fs::path com, json;

	for (int i = 1; i < argc; i++) {
		std::string a = argv[i];
		bool more = i + 1 < argc;

		if (a == "--json" && more)
			json = argv[++i];
		else if (a == "--workdir" && more)
			options.workdir = argv[++i];
		else if (a == "--case" && more)
			options.cases.push_back(argv[++i]);
		else if (a == "--keep-trace")
			options.keep_trace = true;
		else if (!a.empty() && a[0] != '-' && com.empty())
			com = a;
		else
			return usage();
	}
	if (com.empty())
		return usage();
	for (const std::string &n : options.cases) {
		bool known = false;
		for (const std::string &k : verify::case_names())
			known = known || k == n;
		if (!known)
			return usage();
	}
	std::error_code ec;
	if (!fs::is_regular_file(com, ec)) {
		std::cerr << "pitverify: no such file: " << com << "\n";
		return 2;
	}
	if (options.workdir.empty()) {
		/* beside the program, so runs do not pile up in /tmp; a fresh
		 * temporary folder if that place cannot be written */
		fs::path beside = fs::path(com).replace_extension(".verify");
		fs::create_directories(beside, ec);
		if (!ec && access(beside.c_str(), W_OK) == 0)
			options.workdir = beside;
	} else if (!fs::create_directories(options.workdir, ec) && ec) {
		std::cerr << "pitverify: cannot make " << options.workdir << "\n";
		return 2;
	}
	verify::Record record = verify::verify_program(com, options);
	if (record.cases.empty()) {
		std::cerr << "pitverify: cannot make a work folder\n";
		return 2;
	}
	if (json.empty())
		json = fs::path(com).replace_extension(".verify.json");
	std::cout << verify::report_text(record);
	std::ofstream out(json);
	out << verify::report_json(record);
	out.close();
	if (out)
		std::cout << "Full record: " << json.string() << "\n";
	else
		std::cerr << "pitverify: cannot write " << json << "\n";
	return record.ok() ? 0 : 1;
}
