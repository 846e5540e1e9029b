#include <gtest/gtest.h>
TEST(Placeholder, Builds3) { SUCCEED(); }
