/*
 * Checks that SS1 at (1, 1) gives exactly 1, with no rounding tolerance.
 */
#include "orvalis.h"
#include <gtest/gtest.h>
TEST(Placeholder, Builds) { EXPECT_EQ(SS1(1.0, 1.0), 1.0); }
