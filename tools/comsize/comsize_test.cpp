/* The size table's reading of objdump's output, on a small made-up program. */
#include <gtest/gtest.h>
#include <sstream>

#include "listing.h"
#include "parts.h"

namespace {

/* _start; rt::start with dos::devinfo inlined two deep and an outb from a
 * header inlined through init_delay; rt::flush beginning on a line the
 * link-time compiler made up; a symbol without lines; a byte of padding
 * before .rodata. */
const char *const listing_text = R"(
prog:     file format elf32-i386

Sections:
Idx Name          Size      VMA       LMA       File off  Algn  Flags
  0 .text         00000015  00000100  00000100  00000100  2**0  CONTENTS, ALLOC, LOAD, READONLY, CODE
  1 .rodata       00000005  00000116  00000116  00000116  2**1  CONTENTS, ALLOC, LOAD, READONLY, DATA
  2 .bss          00000010  00000120  00000120  0000011b  2**2  ALLOC
  3 .debug_info   00000100  00000000  00000000  00000200  2**0  CONTENTS, READONLY, DEBUGGING, OCTETS

Disassembly of section .text:

00000100 <_start>:
_start():
/src/dos/crt0.S:11
 100:	66 0f b7 e4          	movzwl %sp,%esp
/src/dos/crt0.S:12
 104:	fc                   	cld

00000105 <_ZN2rt5startEv>:
_ZN2rt5startEv():
/src/runtime/start.cpp:10
 105:	66 53                	push   %ebx
_ZN3dos7devinfoEt():
/src/dos/int21.cpp:25
inlined by /src/runtime/stdio.cpp:40 (_ZN2rt11init_stdoutEv)
inlined by /src/runtime/start.cpp:11 (_ZN2rt5startEv)
 107:	66 b8 00 44 00 00    	mov    $0x4400,%eax
inlined by /src/runtime/stdio.cpp:40 (_ZN2rt11init_stdoutEv)
inlined by /src/runtime/start.cpp:11 (_ZN2rt5startEv)
 10d:	cd 21                	int    $0x21
_ZN2rt5startEv():
/src/runtime/../src/ports.h:16
inlined by /src/runtime/delay.cpp:29 (discriminator 1) (_ZN2rt10init_delayEv)
inlined by /src/runtime/start.cpp:13 (_ZN2rt5startEv)
 10f:	e6 43                	out    %al,$0x43

00000111 <_ZN2rt5flushEv>:
_ZN2rt5flushEv():
/src/build/<artificial>:50
 111:	66 5b                	pop    %ebx
/src/runtime/stdio.cpp:52 (discriminator 2)
 113:	c3                   	ret

00000114 <mystery>:
 114:	90                   	nop
)";

// Parses the shared sample afresh for each caller, so no test can disturb another's Listing. The
// raw string opens with a line end, which the parser skips as a blank line before any section or
// disassembly head.
comsize::Listing listing()
{
	std::istringstream in(listing_text);
	return comsize::parse_listing(in);
}

TEST(ComsizeListing, ReadsSectionsAndTheirFlags)
{
	comsize::Listing l = listing();

	// ASSERT rather than EXPECT, because the lines below index into the vector: a wrong count has
	// to end the test before an element past the end is read.
	ASSERT_EQ(l.sections.size(), 4u);
	EXPECT_EQ(l.sections[1].name, ".rodata");
	EXPECT_EQ(l.sections[1].size, 5u);
	EXPECT_EQ(l.sections[1].lma, 0x116u);
	// set_flags needs both CONTENTS and LOAD for load, and CODE for code. .text has all three,
	// .rodata only the first two, and .debug_info has CONTENTS without LOAD.
	EXPECT_TRUE(l.sections[0].load && l.sections[0].code);
	EXPECT_TRUE(l.sections[1].load && !l.sections[1].code);
	EXPECT_FALSE(l.sections[2].load); /* .bss has no bytes in the image */
	EXPECT_FALSE(l.sections[3].load);
}

TEST(ComsizeListing, FlagsOnTheirOwnLine)
{
	// Here the table stops after 2**0, so section_line matches with an empty flags field and
	// parse_listing takes the whole next line as the flags of the section just added. If that line
	// were not consumed, .text would keep load and code false.
	std::istringstream in("Sections:\n"
			      "Idx Name          Size      VMA       LMA       File off  Algn\n"
			      "  0 .text         00000010  00000100  00000100  00000100  2**0\n"
			      "                  CONTENTS, ALLOC, LOAD, READONLY, CODE\n"
			      "  1 .bss          00000010  00000110  00000110  00000110  2**2\n"
			      "                  ALLOC\n");
	comsize::Listing l = comsize::parse_listing(in);

	ASSERT_EQ(l.sections.size(), 2u);
	EXPECT_TRUE(l.sections[0].code && l.sections[0].load);
	EXPECT_FALSE(l.sections[1].load);
}

TEST(ComsizeListing, EachInstructionKeepsItsOwnInlineChain)
{
	comsize::Listing l = listing();

	// Nine instructions run from 0x100 to 0x114. Indices 0 and 1 are _start's, 2 to 5 start's, 6
	// and 7 flush's, and 8 is the nop in mystery.
	ASSERT_EQ(l.code.size(), 9u);
	const comsize::Instruction &mov = l.code[3], &intr = l.code[4], &out = l.code[5];
	EXPECT_EQ(mov.address, 0x107u);
	EXPECT_EQ(mov.bytes, (std::vector<std::uint8_t>{0x66, 0xb8, 0x00, 0x44, 0x00, 0x00}));
	// The function head and the int21.cpp line fill the innermost location, then the two "inlined
	// by" lines are appended in the order printed, which gives devinfo, init_stdout, start.
	ASSERT_EQ(mov.where.size(), 3u);
	EXPECT_EQ(mov.where[0].file, "/src/dos/int21.cpp");
	EXPECT_EQ(mov.where[0].function, "_ZN3dos7devinfoEt");
	EXPECT_EQ(mov.where[2].function, "_ZN2rt5startEv");
	/* the call sites are printed again for the next instruction; the line stays */
	ASSERT_EQ(intr.where.size(), 3u);
	EXPECT_EQ(intr.where[0].line, 25u);
	EXPECT_EQ(intr.where[1].file, "/src/runtime/stdio.cpp");
	ASSERT_EQ(out.where.size(), 3u);
	EXPECT_EQ(out.where[1].function, "_ZN2rt10init_delayEv");
	// The listing has "delay.cpp:29 (discriminator 1)" here. The discriminator is matched but
	// dropped, so neither the file nor the line number carries it.
	EXPECT_EQ(out.where[1].line, 29u);
	/* a chain ends with its instruction */
	EXPECT_EQ(l.code[6].where.size(), 1u);
	EXPECT_EQ(l.code[7].where[0].line, 52u);
	EXPECT_EQ(l.code[7].symbol, "_ZN2rt5flushEv");
	EXPECT_TRUE(l.code[8].where.empty()); /* lines do not carry over into a new symbol */
}

TEST(ComsizeListing, RefusesALineItCannotRead)
{
	// The fourth line fits no form: zz is not a hex byte, and the colon after 100 has no digits
	// behind it, so it is no source line either. Skipping such a line would lose its bytes from
	// the count without notice.
	std::istringstream in("Disassembly of section .text:\n\n"
			      "00000100 <_start>:\n"
			      " 100:\tzz\tnop\n");

	EXPECT_THROW(comsize::parse_listing(in), std::runtime_error);
}

/* Table cases are named by their name field, in test names and in messages. */
template <typename Case> std::string case_name(const testing::TestParamInfo<Case> &i)
{
	return i.param.name;
}

struct PrefixCase {
	// Becomes part of the test's name, where GoogleTest takes only letters, digits and
	// underscores, and it must be unique within the table.
	const char *name;
	std::vector<std::uint8_t> bytes;
	unsigned prefixes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PrefixCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const PrefixCase &c, std::ostream *os)
{
	*os << c.name;
}

class ComsizePrefixes : public testing::TestWithParam<PrefixCase>
{
};

TEST_P(ComsizePrefixes, CountsOnlyLeadingSizePrefixes)
{
	EXPECT_EQ(comsize::size_prefixes(GetParam().bytes), GetParam().prefixes);
}

// Other prefixes are passed over without being counted, and the first byte that is no prefix ends
// the count. So f3 66 a5 gives 1, while b8 66 67 gives 0 because b8 already stops the scan.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComsizePrefixes,
    testing::Values(PrefixCase{"operand", {0x66, 0x0f, 0xb7, 0xe4}, 1},
		    PrefixCase{"address_and_operand", {0x67, 0x66, 0x8d, 0x50, 0x01}, 2},
		    PrefixCase{"after_rep", {0xf3, 0x66, 0xa5}, 1},
		    PrefixCase{"after_segment", {0x2e, 0x67, 0x8b, 0x07}, 1},
		    PrefixCase{"in_an_immediate", {0xb8, 0x66, 0x67}, 0},
		    PrefixCase{"none", {0x2e, 0xff, 0x2e, 0x60, 0x05}, 0}),
    case_name<PrefixCase>);

TEST(ComsizeParts, EveryByteChargedWhereItsSourceBelongs)
{
	comsize::Breakdown b = comsize::break_down(listing(), comsize::pitdemo_rules(), "/src");

	// The image runs from .text at 0x100 to the end of .rodata, 0x116 + 5 = 0x11b, so it is 0x1b
	// or 27 bytes. .bss and .debug_info are not loaded and add nothing.
	EXPECT_EQ(b.image, 0x1bu);
	EXPECT_EQ(b.parts["entry"].bytes, 7u); /* _start, and start's own push */
	EXPECT_EQ(b.parts["entry"].prefixes, 2u);
	/* devinfo inlined into start, and flush's made-up line */
	EXPECT_EQ(b.parts["stdout"].bytes, 11u);
	EXPECT_EQ(b.parts["stdout"].prefixes, 2u);
	EXPECT_EQ(b.parts["wait"].bytes, 2u); /* the header's outb, for init_delay */
	EXPECT_EQ(b.parts["data"].bytes, 5u);
	EXPECT_EQ(b.parts["other"].bytes, 2u); /* the symbol without lines, the padding */
	unsigned sum = 0;
	// Adds up every part, not just those checked above: 7 + 11 + 2 + 5 + 2 = 27. A byte charged
	// twice, or to no part at all, would show here.
	for (const auto &[part, s] : b.parts)
		sum += s.bytes;
	EXPECT_EQ(sum, b.image);
}

TEST(ComsizeParts, FunctionsSplitAFile)
{
	// Both rules name the same file. on_break's two bytes go to guard, and finish, which the first
	// rule does not name, falls to entry. The rule spells the function plainly while the listing
	// has it mangled, so the names must be brought to one form before they can match.
	std::vector<comsize::Rule> rules = {{"runtime/start.cpp", "rt::on_break", "guard"},
					    {"runtime/start.cpp", "", "entry"}};
	std::istringstream in("Disassembly of section .text:\n\n"
			      "00000100 <_ZN2rt8on_breakEv>:\n"
			      "_ZN2rt8on_breakEv():\n"
			      "/src/runtime/start.cpp:26\n"
			      " 100:\te4 61\tin $0x61,%al\n"
			      "00000102 <_ZN2rt6finishEi>:\n"
			      "_ZN2rt6finishEi():\n"
			      "/src/runtime/start.cpp:19\n"
			      " 102:\t66 c3\tretl\n");
	comsize::Breakdown b = comsize::break_down(comsize::parse_listing(in), rules, "/src");

	EXPECT_EQ(b.parts["guard"].bytes, 2u);
	EXPECT_EQ(b.parts["entry"].bytes, 2u);
	EXPECT_EQ(b.parts["entry"].prefixes, 1u);
}

/* Link-time code whose only lines are made up, in a function that objdump
 * names plainly where it was inlined: charged to that function's file. */
TEST(ComsizeParts, MadeUpLinesFindTheirFunctionByItsPlainName)
{
	// Only the first instruction has a call site with a real file, delay.cpp. The parser drops
	// call sites after each instruction, so the shr and the ret keep just the made-up line and the
	// mangled name. They reach wait only if that name is tied to the plain "position" seen
	// earlier: 2 + 2 + 1 = 5 bytes.
	std::istringstream in("Disassembly of section .text:\n\n"
			      "00000100 <_ZN2rt12_GLOBAL__N_18positionEv>:\n"
			      "_ZN2rt12_GLOBAL__N_18positionEv():\n"
			      "/src/build/<artificial>:107\n"
			      "inlined by /src/runtime/delay.cpp:122 (position)\n"
			      " 100:\te6 43\tout %al,$0x43\n"
			      "/src/build/<artificial>:124\n"
			      " 102:\td1 e8\tshr %ax\n"
			      " 104:\tc3\tret\n");
	comsize::Breakdown b =
	    comsize::break_down(comsize::parse_listing(in), comsize::pitdemo_rules(), "/src");

	EXPECT_EQ(b.parts["wait"].bytes, 5u);
	// Looking up a part that got nothing creates an empty one, so this holds whether or not
	// "other" was ever filled.
	EXPECT_EQ(b.parts["other"].bytes, 0u);
}

struct NameCase {
	const char *name, *mangled, *plain;
};

void PrintTo(const NameCase &c, std::ostream *os)
{
	*os << c.name;
}

class ComsizeNames : public testing::TestWithParam<NameCase>
{
};

// Rules are written with such plain names, so clone suffixes, template arguments, parameters and
// return types must all go, or a rule would miss some copies of its function.
TEST_P(ComsizeNames, QualifiedWithoutArguments)
{
	EXPECT_EQ(comsize::function_name(GetParam().mangled), GetParam().plain);
}

// The template case demangles to int rt::printf<char*>(char const*, char*), of which only
// rt::printf may remain. Names that are not mangled pass through, but still lose a suffix such as
// .cold.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComsizeNames,
    testing::Values(NameCase{"member", "_ZN2rt5flushEv", "rt::flush"},
		    NameCase{"clone", "_ZN2rt4itoaEiPci.constprop.0.isra.0", "rt::itoa"},
		    NameCase{"anonymous_namespace", "_ZN2rt12_GLOBAL__N_13putEc",
			     "rt::(anonymous namespace)::put"},
		    NameCase{"template", "_ZN2rt6printfIJPcEEEiPKcDpT_", "rt::printf"},
		    NameCase{"c_name", "main", "main"}, NameCase{"c_clone", "main.cold", "main"}),
    case_name<NameCase>);

} // namespace
