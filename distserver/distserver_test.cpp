#include <gtest/gtest.h>
TEST(Distserver, Placeholder) {}
