/*
 * Builds of PITDEMO.COM with one change made in its bytes by a rule, as
 * a programmer might have written it otherwise: a way of ending, a
 * control word, a latch left pending, an instruction put in, a vector
 * hooked, a constant of the wait changed. Each rule takes a seed that
 * picks the place and the variant; a rule that finds no place for it
 * says so, and the program has moved on beyond it.
 */
#ifndef TESTS_VERIFY_COM_EDIT_H
#define TESTS_VERIFY_COM_EDIT_H

#include <cstdint>
#include <string>
#include <vector>

namespace com_edit {

/* A .COM and where its code lies in it (file offsets). */
struct Program {
	std::string bytes;
	size_t code_begin = 0, code_end = 0;
	size_t data_end = 0; /* past its data and .bss */
};

/* The .COM and its code's bounds from the ELF it was made from. */
bool load(const std::string &com, const std::string &elf, Program &p, std::string &error);

/* How a program ends, in place of INT 21h AH=4Ch with its status. */
enum class Exit {
	int21_00, /* INT 21h AH=00h */
	int20,	  /* INT 20h */
	ret,	  /* a near RET to PSP:0, where INT 20h is */
	/* staying resident, its whole image kept: INT 27h (DX its bytes),
	 * INT 21h AH=31h (DX its paragraphs, AL the status, 0) */
	int27,
	int21_31,
};

/* The program's one INT 21h AH=4Ch, after its main returns, made `how`. */
bool end_by(Program &p, Exit how, std::string &error);

/* The program's wait made a call of the BIOS's: INT 15h AH=86h for
 * CX:DX = 4,000,000 µs, from the head of its loop to the switch-off. */
bool wait_by_bios(Program &p, std::string &error);

enum class Rule {
	control_word,  /* a control word to counter 0 or 1, or counter 0 set by the program */
	pending_latch, /* a latch or read-back whose bytes are never all read */
	cli_sti,       /* CLI or STI put in anywhere, or around the wait */
	vector_hook,   /* an interrupt vector pointed into the program, never put back */
	exit_kind,     /* every way of ending, and some that are none */
	wait_constant, /* a constant of the wait changed */
};

const std::vector<Rule> &all_rules();
const char *name(Rule r);
/* How many kinds the rule makes: seeds 0 to this less one make each once;
 * more seeds, other places and values. */
unsigned variants(Rule r);

/* The program with rule r applied as seed picks; what was done, in words, in `did`. */
bool apply(Program &p, Rule r, unsigned seed, std::string &did, std::string &error);

} // namespace com_edit

#endif
