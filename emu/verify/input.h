/* Whether a file can be a .COM program at all, before any case runs it. */
#ifndef VERIFY_INPUT_H
#define VERIFY_INPUT_H

#include <cstdint>
#include <filesystem>
#include <string>

namespace verify {

/* A .COM loads at offset 100h of one 64 KiB segment, less the stack's word
 * at its top: 65280 bytes at most. */
constexpr uintmax_t max_com_bytes = 0xff00;

/* Why the file cannot be judged ("" if it can); its size in bytes. */
std::string refuse_input(const std::filesystem::path &com, uintmax_t &bytes);

} // namespace verify

#endif
