/* A test that works in a fresh private folder, removed when it ends. */
#ifndef TESTS_TEMP_FOLDER_H
#define TESTS_TEMP_FOLDER_H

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
		ASSERT_TRUE(emu::make_temp_dir("pitdemo-test", dir, error)) << error;
	}
	void TearDown() override
	{
		std::filesystem::remove_all(dir);
	}
	std::filesystem::path dir;
};

using TempFolder = InTempDir<>;

#endif
