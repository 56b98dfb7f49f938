/* Running objdump on a program and reading what it prints. */
#ifndef COMSIZE_OBJDUMP_H
#define COMSIZE_OBJDUMP_H

#include <string>

namespace comsize {

/* The section table and the disassembly with source lines and inline
 * call sites of ELF, as parse_listing reads them; throws
 * std::runtime_error when objdump cannot be run or fails. */
std::string objdump_listing(const std::string &objdump, const std::string &elf);

} // namespace comsize

#endif
