/* Progress off a terminal: plain lines, one per start, rerun and end. */
#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

#include "progress.h"

namespace {

TEST(Progress, PlainLinesOffATerminal)
{
	std::ostringstream o;
	{
		// The inner block destroys p before the stream is read, so whatever it writes on its way
		// out is checked too.
		verify::Progress p(o, false);
		p.started("console");
		// Times are shown to one decimal: 4.31 must come out as "4.3 s" and 8.62 below as "8.6 s".
		p.rerun("console", "the host stalled QEMU", 4.31);
		p.ended("console", "holds", 8.62);
	}
	std::string s = o.str();
	EXPECT_EQ(s.find('\033'), std::string::npos) << s;
	EXPECT_EQ(s.find('\r'), std::string::npos) << s;
	EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 3) << s;
	EXPECT_NE(s.find("start console"), std::string::npos) << s;
	EXPECT_NE(s.find("console after 4.3 s: the host stalled QEMU"), std::string::npos) << s;
	EXPECT_NE(s.find("console: holds, 8.6 s"), std::string::npos) << s;
}

TEST(Progress, OnATerminalTheBottomLineIsRedrawnAndCleared)
{
	std::ostringstream o;
	{
		verify::Progress p(o, true);
		p.started("dosbox");
		// Long enough for several redraws: the check below wants at least four carriage returns,
		// the clearing one at the end included.
		std::this_thread::sleep_for(std::chrono::milliseconds(600));
	}
	std::string s = o.str();
	EXPECT_NE(s.find("elapsed; running: dosbox"), std::string::npos) << s;
	EXPECT_GE(std::count(s.begin(), s.end(), '\r'), 4) << "not redrawn while running";
	EXPECT_EQ(s.substr(s.size() - 4), "\r\033[K") << "the bottom line is left behind";
}

} // namespace
