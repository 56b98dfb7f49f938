/* Headless Chromium driven over its DevTools protocol on a pipe: it reads
 * commands on its descriptor 3 and writes replies and events on its 4,
 * each message a JSON object ended by a NUL byte. */
#ifndef TESTS_PAGE_DEVTOOLS_H
#define TESTS_PAGE_DEVTOOLS_H

#include <atomic>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "process.h"

namespace pagetest {

class DevTools
{
public:
	/* Every event as it comes, e.g. to answer a dialog that would stall
	 * the page; it may send() but not wait. */
	using OnEvent = std::function<void(const nlohmann::json &)>;

	DevTools() = default;
	DevTools(const DevTools &) = delete;
	DevTools &operator=(const DevTools &) = delete;
	~DevTools();

	/* Chromium at exe, with a fresh profile of its own and args added. */
	bool start(const std::string &exe, const std::vector<std::string> &args,
		   std::string &error);
	void on_event(OnEvent f)
	{
		on_event_ = std::move(f);
	}
	/* A command sent without waiting for its reply; its id, or 0. */
	int send(const std::string &method, const nlohmann::json &params,
		 const std::string &session, std::string &error);
	/* A command and its reply's result, within `seconds`. */
	bool call(const std::string &method, const nlohmann::json &params,
		  const std::string &session, nlohmann::json &result, std::string &error,
		  int seconds = 60);
	/* Events handled until done() holds, within `seconds`; `what` for the
	 * message. */
	bool wait_until(const std::function<bool()> &done, const std::string &what, int seconds,
			std::string &error);
	/* Asks it to close, ends it if it does not, removes its profile. */
	void stop();
	/* What it wrote on its standard output and error so far. */
	std::string log() const;

private:
	bool read_some(int ms, std::string &error);
	bool write_all(const std::string &bytes, std::string &error);
	std::string failed(const std::string &why) const;
	/* the same, once Chromium has ended (it closed a pipe): how it ended */
	std::string ended(const std::string &why) const;

	emu::TempDir folder_;
	std::thread runner_;
	std::atomic<bool> stop_{false}, ended_{false};
	emu::ProcessRun run_;
	int to_ = -1, from_ = -1; /* our ends of its descriptors 3 and 4 */
	std::string in_;	  /* bytes read, not yet a whole message */
	size_t scanned_ = 0;	  /* how far in_ is known to hold no NUL */
	int next_id_ = 0;
	std::vector<nlohmann::json> replies_;
	OnEvent on_event_;
};

/* Bytes from their base64 form; false on a character out of it. */
bool from_base64(const std::string &text, std::string &bytes);

} // namespace pagetest

#endif
