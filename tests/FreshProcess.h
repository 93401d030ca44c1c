#pragma once

// Tests of what a process does only once in its life.

#include <gtest/gtest.h>

#include <cstdlib>

// Runs the body in a child process started anew for this test alone; fails when the body fails.
template <typename Body>
void InFreshProcess(Body body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            std::exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}
