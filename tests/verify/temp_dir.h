/* A test that works in a fresh temporary folder, removed when it ends. */
#ifndef TESTS_VERIFY_TEMP_DIR_H
#define TESTS_VERIFY_TEMP_DIR_H

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "process.h"

template <class Base = testing::Test> class InTempDir : public Base
{
protected:
	void SetUp() override
	{
		std::string error;
		ASSERT_TRUE(emu::make_temp_dir("verify_test", dir_, error)) << error;
	}
	void TearDown() override
	{
		std::filesystem::remove_all(dir_);
	}
	std::filesystem::path dir_;
};

#endif
