/*
 * Checks by one table that two text-to-integer readers take the leading number of a text and stay
 * within 32 bits.
 */
#include "halvo/CorrectionNumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
constexpr auto kMax = std::numeric_limits<std::int32_t>::max();

struct NumberCase
{
    const char* text;
    std::int32_t integer;   // by the atoi rules
    std::int32_t truncated; // by the atof rules, truncated
};

TEST(CorrectionNumberTest, ReadsLeadingNumbersAndClampsTo32Bits)
{
    // The two readers differ on 1.5e3: the integer one stops at the point and gives 1, the other
    // reads the exponent and gives 1500.
    const NumberCase cases[] = {
        {"  +42abc", 42, 42},
        {"-2.9", -2, -2},
        {"1-2.5.3", 1, 1},
        {"1500.9", 1500, 1500},
        {"1.5e3", 1, 1500},
        {"", 0, 0},
        {"X1", 0, 0},
        {"99999999999", kMax, kMax},
        {"-99999999999", kMin, kMin},
        {"1e300", 1, kMax},
        {"-inf", 0, kMin},
        {"nan", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CorrectionTextToInt(c.text), c.integer) << c.text;
        EXPECT_EQ(CorrectionTextToTruncated(c.text), c.truncated) << c.text;
    }
}

} // namespace
