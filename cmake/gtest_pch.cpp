// Compiled only so that its target makes the precompiled <gtest/gtest.h>
// the tests share (cmake/host_build.cmake).
