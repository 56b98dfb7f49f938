/* All cases of one program, each in its own thread and folder. */
#include <chrono>
#include <cstdlib>
#include <thread>

#include "verify.h"

namespace verify {

namespace fs = std::filesystem;

namespace {

struct Case {
	const char *name;
	const char *setting;
	bool dosbox;
	emu::QemuCase qemu;
};

const Case cases[] = {
    {"console",
     "standard output a console, counter 0 as QEMU's BIOS left it (mode 2)",
     false,
     {true, false, emu::QemuCase::Writes::normal}},
    {"file", "standard output a file", false, {false, false, emu::QemuCase::Writes::normal}},
    {"counter0-mode3",
     "counter 0 in mode 3, count 0, as an IBM BIOS sets it",
     false,
     {true, true, emu::QemuCase::Writes::normal}},
    {"short-writes",
     "every write to standard output comes up one byte short",
     false,
     {true, false, emu::QemuCase::Writes::short_by_one}},
    {"dosbox", "DOSBox, standard output redirected to a file", true, {}},
};

CaseResult run_case(const Case &c, const fs::path &com, const fs::path &dir, const Options &options)
{
	CaseResult r;
	std::error_code ec;

	fs::create_directories(dir, ec);
	if (c.dosbox) {
		emu::DosboxOptions o;
		o.workdir = dir;
		o.timeout_seconds = options.timeout_seconds;
		r = judge_dosbox(emu::run_dosbox(com, o));
	} else {
		emu::QemuOptions o;
		o.workdir = dir;
		o.timeout_seconds = options.timeout_seconds;
		o.keep_trace = options.keep_trace;
		emu::QemuRun run = emu::run_qemu(com, c.qemu, o);
		r = judge_qemu(c.qemu, run, emu::read_wav(run.wav));
	}
	r.name = c.name;
	r.setting = c.setting;
	return r;
}

} // namespace

bool Record::ok() const
{
	for (const CaseResult &c : cases)
		if (!c.ok())
			return false;
	return !cases.empty();
}

std::vector<std::string> case_names()
{
	std::vector<std::string> names;

	for (const Case &c : cases)
		names.push_back(c.name);
	return names;
}

Record verify_program(const fs::path &com, const Options &options)
{
	std::vector<const Case *> chosen;
	Record record;
	fs::path dir = options.workdir;

	for (const Case &c : cases)
		for (const std::string &n : options.cases)
			if (n == c.name)
				chosen.push_back(&c);
	if (options.cases.empty())
		for (const Case &c : cases)
			chosen.push_back(&c);
	if (dir.empty()) {
		std::string t = (fs::temp_directory_path() / "pitverify.XXXXXX").string();
		if (!mkdtemp(t.data()))
			return record;
		dir = t;
	}
	record.program = com.string();
	record.workdir = dir.string();
	record.cases.resize(chosen.size());

	auto t = std::chrono::steady_clock::now();
	std::vector<std::thread> threads;
	for (size_t i = 0; i < chosen.size(); i++)
		threads.emplace_back([&, i] {
			record.cases[i] = run_case(*chosen[i], com, dir / chosen[i]->name, options);
		});
	for (std::thread &th : threads)
		th.join();
	record.seconds =
	    std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
	return record;
}

} // namespace verify
