/* The program's functions, as the host build names them. */
#ifndef TESTS_PROGRAM_H
#define TESTS_PROGRAM_H

#include <cstdint>

int pitdemo_main();
void SetCount(int16_t frequency);
void readStatusWords();

#endif
