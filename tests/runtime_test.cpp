/* The runtime's pieces on their own: conversion, the text stream, the heap. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../runtime/rt.h"
#include "pc.h"
#include "report.h"

namespace {

TEST(Itoa, Base2TextOfStatusBytes)
{
	struct {
		int value;
		const char *text;
	} cases[] = {{0x00, "0"},	{0x01, "1"},	    {0x14, "10100"},	{0x36, "110110"},
		     {0x76, "1110110"}, {0x80, "10000000"}, {0xB6, "10110110"}, {0xFF, "11111111"}};
	for (const auto &k : cases) {
		// Eight binary digits and the NUL fill this exactly; the 'x' fill makes any byte itoa
		// touches beyond its text show up.
		char buf[9];
		std::memset(buf, 'x', sizeof(buf));
		rt::itoa(k.value, buf, 2);
		EXPECT_STREQ(buf, k.text) << k.value;
		// 0x14 writes five digits and a NUL, so the ninth byte must still be 'x'; 0x80 has eight
		// digits, and there it must be the NUL.
		EXPECT_EQ(buf[8], std::strlen(k.text) == 8 ? '\0' : 'x')
		    << "writes digits and NUL only";
	}
}

TEST(Itoa, ShorterTextLeavesTheRestOfTheBuffer)
{
	char buf[9] = {};
	rt::itoa(0xB6, buf, 2);
	rt::itoa(0x14, buf, 2);
	// The second text ends at byte 5, and bytes 6 and 7 still hold the "10" that ended 10110110.
	// The literal is split so that the NUL and the digits after it are not read as one octal
	// escape.
	EXPECT_EQ(std::string(buf, 9), std::string("10100\0"
						   "10\0",
						   9));
}

TEST(Itoa, OtherRadixes)
{
	char buf[40];
	EXPECT_STREQ(rt::itoa(-1234, buf, 10), "-1234");
	EXPECT_STREQ(rt::itoa(255, buf, 16), "ff");
	EXPECT_STREQ(rt::itoa(35, buf, 36), "z");
	// A radix too small to write numbers in gives an empty string, not an untouched buffer.
	EXPECT_STREQ(rt::itoa(7, buf, 1), "");
}

/* printf on the simulated PC's standard output; sizes gets each write's length. */
std::string printed(bool console, const std::function<void()> &fn,
		    std::vector<size_t> *sizes = nullptr)
{
	sim::Config c;
	c.console = console;
	sim::Pc pc(c);
	pc.call([&] {
		rt::start();
		fn();
		// Output to a file may still be held in the buffer; finish writes it out, so the sizes and
		// the text are collected only after this.
		rt::finish(0);
	});
	if (sizes)
		for (const sim::StdoutWrite &w : pc.writes())
			sizes->push_back(w.bytes.size());
	return pc.output();
}

TEST(Stdout, LfLeavesAsCrLfAndNothingElseChanges)
{
	std::string all;
	// Starts at 1 because a zero byte would end the %s argument early.
	for (int b = 1; b < 256; b++)
		if (b != '%')
			all += (char)b;
	std::string want;
	for (char ch : all)
		want += ch == '\n' ? std::string("\r\n") : std::string(1, ch);

	EXPECT_EQ(printed(true, [&] { rt::printf("%s", all.c_str()); }), want);
	EXPECT_EQ(printed(true, [] { rt::printf("a%%b %s|%s\n", "x\n", ""); }), "a%b x\r\n|\r\n");
}

TEST(Stdout, ConsoleWritesEachPrintFileWaitsForFullOrExit)
{
	auto three = [] {
		for (int i = 0; i < 3; i++)
			rt::printf("line %s\n", "x");
	};
	std::vector<size_t> console, file, full;
	EXPECT_EQ(printed(true, three, &console), "line x\r\nline x\r\nline x\r\n");
	// Six characters plus CR LF make 8 bytes a line; into a file the three lines leave together as
	// 24.
	EXPECT_EQ(console, (std::vector<size_t>{8, 8, 8}));
	EXPECT_EQ(printed(false, three, &file), "line x\r\nline x\r\nline x\r\n");
	EXPECT_EQ(file, (std::vector<size_t>{24}));

	/* 300 LFs are 600 bytes: one full buffer, then the rest at exit */
	std::string lfs(300, '\n');
	printed(
	    false, [&] { rt::printf("%s", lfs.c_str()); }, &full);
	EXPECT_EQ(full, (std::vector<size_t>{512, 88}));
}

TEST(Stdout, PrintfReportsAFailedWrite)
{
	sim::Config c;
	c.write_fails = true;
	sim::Pc pc(c);
	int r = 0, status = 0;
	pc.call([&] {
		rt::start();
		r = rt::printf("%s\n", "abc");
		status = rt::finish(0);
	});
	// On the console the write happens within printf, so the failure reaches this call, and finish
	// turns the requested status 0 into 1.
	EXPECT_EQ(r, -1);
	EXPECT_EQ(status, 1);
}

TEST(Heap, ZeroFilledBlocksReusedAfterFree)
{
	sim::Config c;
	c.heap_bytes = 128;
	sim::Pc pc(c);
	pc.call([&] {
		rt::start();
		char *a = (char *)rt::calloc(9, 1);
		/* the analyzer takes rt::calloc for the C library's */
		// NOLINTNEXTLINE(clang-analyzer-unix.Malloc)
		ASSERT_NE(a, nullptr);
		for (int i = 0; i < 9; i++)
			EXPECT_EQ(a[i], 0);
		// Dirties the block, so that the zeros found when it is handed out again must come from
		// calloc.
		std::memset(a, 'x', 9);
		char *b = (char *)rt::calloc(4, 2);
		ASSERT_NE(b, nullptr);
		EXPECT_GE(b, a + 9) << "blocks must not overlap";
		rt::free(a);
		char *big = (char *)rt::calloc(20, 1);
		ASSERT_NE(big, nullptr);
		EXPECT_GE(big, b + 8) << "a freed block too small is passed over";
		rt::free(big);
		char *again = (char *)rt::calloc(9, 1);
		EXPECT_EQ(again, a) << "the freed block is found first";
		EXPECT_EQ(std::string(again, 9), std::string(9, '\0'));
		EXPECT_EQ(rt::calloc(128, 1), nullptr) << "more than there is";
		rt::free(b);
		rt::free(again);
		EXPECT_NE(rt::calloc(120, 1), nullptr)
		    << "blocks freed at the end give their room back";
		EXPECT_EQ(rt::calloc((size_t)-1, 2), nullptr) << "size overflow";
	});
}

} // namespace
