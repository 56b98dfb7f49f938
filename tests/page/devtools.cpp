/*
 * Runs Chromium as a child process and exchanges NUL-ended JSON messages with it over two pipes.
 * start() makes the folder for profile and log, then starts the process on a runner thread, which
 * shares stop_, ended_ and run_ with the caller. Pipe traffic stays on the caller's thread: call()
 * numbers and sends a command, then wait_until() repeats read_some() until the matching reply is
 * in replies_, handing events to the handler on the way. stop() undoes start() from whatever stage
 * it reached.
 */
#include "devtools.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace pagetest {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

int ms_until(Clock::time_point t)
{
	// Never negative, because poll() takes a negative timeout as waiting forever.
	auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now());
	return left.count() < 0 ? 0 : (int)left.count();
}

/* A write that gets EPIPE instead of our death by SIGPIPE. */
ssize_t write_no_sigpipe(int fd, const char *p, size_t n)
{
	// SIGPIPE is blocked for this thread only. One raised by the write stays pending and is taken
	// off with a zero timeout; otherwise it would be delivered as soon as the old mask is
	// restored. errno is saved, as the calls in between may change it.
	sigset_t pipe_set, old;
	sigemptyset(&pipe_set);
	sigaddset(&pipe_set, SIGPIPE);
	pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
	ssize_t r = write(fd, p, n);
	int e = errno;
	if (r < 0 && e == EPIPE) {
		struct timespec now = {0, 0};
		sigtimedwait(&pipe_set, nullptr, &now);
	}
	pthread_sigmask(SIG_SETMASK, &old, nullptr);
	errno = e;
	return r;
}

} // namespace

DevTools::~DevTools()
{
	try {
		stop();
	} catch (...) {
		/* only a failed join or allocation: nothing more can be ended here */
		stop_ = true;
	}
}

bool DevTools::start(const std::string &exe, const std::vector<std::string> &args,
		     std::string &error)
{
	if (!folder_.make("page-chromium", error))
		return false;
	int to[2], from[2];
	// Close-on-exec keeps other child processes from inheriting these ends; an extra copy held
	// open would hide the end of the pipe from its reader.
	if (pipe2(to, O_CLOEXEC) < 0) {
		error = std::string("pipe: ") + std::strerror(errno);
		stop();
		return false;
	}
	if (pipe2(from, O_CLOEXEC) < 0) {
		error = std::string("pipe: ") + std::strerror(errno);
		close(to[0]);
		close(to[1]);
		stop();
		return false;
	}
	to_ = to[1];
	from_ = from[0];
	// Non-blocking, so that write_all() and read_some() wait in poll(), where their time limits
	// hold.
	fcntl(to_, F_SETFL, O_NONBLOCK);
	fcntl(from_, F_SETFL, O_NONBLOCK);

	std::vector<std::string> argv = {exe,
					 "--headless",
					 "--disable-gpu",
					 "--no-first-run",
					 "--disable-background-networking",
					 "--disable-component-update",
					 "--disable-sync",
					 "--disable-quic",
					 "--remote-debugging-pipe",
					 "--user-data-dir=" + (folder_.path() / "profile").string(),
					 "--enable-logging=stderr",
					 "--v=0"};
	if (geteuid() == 0) /* Chromium's sandbox refuses root */
		argv.push_back("--no-sandbox");
	argv.insert(argv.end(), args.begin(), args.end());
	emu::ProcessControl control;
	control.fd3 = to[0]; /* both closed by run_process */
	control.fd4 = from[1];
	// Turns false when stop() sets stop_, which is how a Chromium that did not close when asked is
	// ended.
	control.watch = [this] { return !stop_; };
	control.end_group = true; /* no helper of its left to write in its profile */
	const fs::path log = folder_.path() / "log";
	/* the thread that starts it waits for it; it dies with that thread */
	runner_ = std::thread([this, argv, control, log] {
		// run_ is written before ended_ is set, so whoever sees ended_ true may read run_ from the
		// other thread. Swapping these lines would break failed().
		run_ = emu::run_process(argv, {}, log, 0, control);
		ended_ = true;
	});
	json version;
	// The first answer shows that Chromium is up. On failure the error already holds the log's
	// text, which matters because stop() deletes the log.
	if (!call("Browser.getVersion", json::object(), "", version, error, 30)) {
		stop();
		return false;
	}
	return true;
}

std::string DevTools::log() const
{
	return folder_.path().empty() ? "" : emu::slurp(folder_.path() / "log");
}

// Waits up to 2 s, 200 rounds of 10 ms, since the pipe can close shortly before run_process()
// returns.
std::string DevTools::ended(const std::string &why) const
{
	/* it has ended, or is about to: wait a moment for how */
	for (int i = 0; i < 200 && !ended_; i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	return failed(why);
}

std::string DevTools::failed(const std::string &why) const
{
	// With why "closed its DevTools pipe", exit status 3 and "it broke" in the log, this gives
	// "chromium closed its DevTools pipe (it exited with status 3): it broke". A negative exit
	// status means a signal ended it.
	std::string s = "chromium " + why;
	if (ended_)
		s += " (" +
		     (!run_.error.empty() ? run_.error
		      : run_.exit_status >= 0
			  ? "it exited with status " + std::to_string(run_.exit_status)
			  : std::string("it was ended by ") + strsignal(run_.signal)) +
		     ")";
	return s + ": " + log().substr(0, 3000);
}

bool DevTools::write_all(const std::string &bytes, std::string &error)
{
	// One deadline for the whole message, not for each piece written.
	const auto until = Clock::now() + std::chrono::seconds(60);
	for (size_t at = 0; at < bytes.size();) {
		if (to_ < 0) {
			error = failed("is not running");
			return false;
		}
		ssize_t n = write_no_sigpipe(to_, bytes.data() + at, bytes.size() - at);
		if (n > 0) {
			at += n;
			continue;
		}
		if (n < 0 && errno == EPIPE) {
			error = ended("closed its end of the command pipe");
			return false;
		}
		if (n < 0 && errno != EAGAIN && errno != EINTR) {
			error =
			    failed(std::string("could not be written to: ") + std::strerror(errno));
			return false;
		}
		// The pipe is full, or a signal came: wait for room and try again from the same place.
		// Only a timeout, poll() returning 0, gives up.
		struct pollfd p = {to_, POLLOUT, 0};
		if (poll(&p, 1, ms_until(until)) == 0) {
			error = failed("took no command for 60 s");
			return false;
		}
	}
	return true;
}

int DevTools::send(const std::string &method, const json &params, const std::string &session,
		   std::string &error)
{
	// Ids start at 1, which leaves 0 free to mean that sending failed.
	json m = {{"id", ++next_id_}, {"method", method}, {"params", params}};
	if (!session.empty())
		m["sessionId"] = session;
	std::string bytes = m.dump();
	// The NUL can only be the message's end, as JSON text escapes control characters inside
	// strings.
	bytes.push_back('\0');
	return write_all(bytes, error) ? next_id_ : 0;
}

bool DevTools::read_some(int ms, std::string &error)
{
	if (from_ < 0) {
		error = failed("is not running");
		return false;
	}
	struct pollfd p = {from_, POLLIN, 0};
	if (poll(&p, 1, ms) <= 0)
		return true; /* nothing yet (or a signal): the caller's clock decides */
	char buf[65536];
	// Reads until the pipe is empty (EAGAIN), so one call may take in several messages and part of
	// another.
	for (;;) {
		ssize_t n = read(from_, buf, sizeof buf);
		if (n > 0) {
			in_.append(buf, n);
			continue;
		}
		if (n == 0) {
			error = ended("closed its DevTools pipe");
			return false;
		}
		if (errno == EINTR)
			continue;
		if (errno == EAGAIN)
			break;
		error = failed(std::string("could not be read from: ") + std::strerror(errno));
		return false;
	}
	/* from where the last look ended: a screenshot comes in many reads */
	size_t from = scanned_;
	// The old offset no longer fits once messages are cut off the front. It is set again below,
	// when the rest is known to hold no NUL.
	scanned_ = 0;
	for (size_t end; (end = in_.find('\0', from)) != std::string::npos; from = 0) {
		json m = json::parse(in_.begin(), in_.begin() + end, nullptr, false);
		in_.erase(0, end + 1);
		if (m.is_discarded() || !m.is_object()) {
			error = failed("sent a message that is not a JSON object");
			return false;
		}
		// Replies carry an id and wait for call() to fetch them; events carry none and are handled
		// at once, in the order they came.
		if (m.contains("id"))
			replies_.push_back(std::move(m));
		else if (m.contains("method") && on_event_)
			on_event_(m);
	}
	scanned_ = in_.size();
	return true;
}

bool DevTools::wait_until(const std::function<bool()> &done, const std::string &what, int seconds,
			  std::string &error)
{
	const auto until = Clock::now() + std::chrono::seconds(seconds);
	// The condition is tested before any reading, so one that already holds costs no wait.
	// read_some() also returns true when nothing came, and the clock is then checked at least
	// about once a second.
	while (!done()) {
		if (Clock::now() >= until) {
			error =
			    failed("did not " + what + " within " + std::to_string(seconds) + " s");
			return false;
		}
		if (!read_some(std::min(ms_until(until), 1000), error))
			return false;
	}
	return true;
}

bool DevTools::call(const std::string &method, const json &params, const std::string &session,
		    json &result, std::string &error, int seconds)
{
	int id = send(method, params, session, error);
	if (!id)
		return false;
	// Searched afresh on each test, because adding replies can move the vector's elements. Nothing
	// is read between the match and its use below, so the iterator is still good there.
	auto reply = replies_.end();
	auto arrived = [&] {
		for (reply = replies_.begin(); reply != replies_.end(); ++reply)
			if ((*reply)["id"] == id)
				return true;
		return false;
	};
	if (!wait_until(arrived, "answer " + method, seconds, error))
		return false;
	json r = std::move(*reply);
	replies_.erase(reply);
	// The command reached Chromium but was refused; the method's name is put before its message.
	if (r.contains("error")) {
		error = method + ": " + r["error"].value("message", r["error"].dump());
		return false;
	}
	result = r.value("result", json::object());
	return true;
}

void DevTools::stop()
{
	if (runner_.joinable()) {
		if (!ended_ && to_ >= 0) {
			std::string ignored;
			/* politely: it closes on this, or on the end of its command pipe */
			send("Browser.close", json::object(), "", ignored);
			close(to_);
			to_ = -1;
			/* what it still says is read, so that it never waits on a full pipe */
			const auto until = Clock::now() + std::chrono::seconds(5);
			// Turns false at the end of the pipe; after that the loop sleeps, because poll() would
			// return at once on a closed pipe and the loop would spin.
			bool open = from_ >= 0;
			while (!ended_ && Clock::now() < until) {
				char buf[65536];
				struct pollfd p = {from_, POLLIN, 0};
				if (open && poll(&p, 1, 10) > 0)
					open = read(from_, buf, sizeof buf) != 0;
				else
					std::this_thread::sleep_for(std::chrono::milliseconds(10));
			}
		}
		stop_ = true; /* SIGTERM, then SIGKILL, if it has not ended */
		// Joined before the folder is removed, as the process writes its log and profile there
		// until it ends. A second stop() finds no thread and both descriptors at -1.
		runner_.join();
	}
	for (int *fd : {&to_, &from_})
		if (*fd >= 0) {
			close(*fd);
			*fd = -1;
		}
	folder_.remove();
}

bool from_base64(const std::string &text, std::string &bytes)
{
	bytes.clear();
	// Each character adds 6 bits and a byte is taken off whenever 8 are there. "TQ==" gives 19 and
	// 16, 12 bits in all: the upper 8 are 77, 'M', and the 4 left over are dropped at '='. Older
	// bits shift out of the unsigned value harmlessly.
	unsigned bits = 0;
	int have = 0;
	for (char c : text) {
		int v;
		if (c >= 'A' && c <= 'Z')
			v = c - 'A';
		else if (c >= 'a' && c <= 'z')
			v = c - 'a' + 26;
		else if (c >= '0' && c <= '9')
			v = c - '0' + 52;
		else if (c == '+')
			v = 62;
		else if (c == '/')
			v = 63;
		else if (c == '=')
			break;
		else
			return false;
		bits = (bits << 6) | v;
		have += 6;
		if (have >= 8) {
			have -= 8;
			bytes.push_back((char)((bits >> have) & 0xff));
		}
	}
	return true;
}

} // namespace pagetest
