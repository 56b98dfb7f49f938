/* A GoogleTest name from a row's plain-words description. */
#ifndef TESTS_VERIFY_TEST_NAME_H
#define TESTS_VERIFY_TEST_NAME_H

#include <cctype>
#include <string>

inline std::string test_name(const char *what)
{
	std::string n;

	for (const char *p = what; *p; p++)
		n += std::isalnum((unsigned char)*p) ? *p : '_';
	return n;
}

#endif
