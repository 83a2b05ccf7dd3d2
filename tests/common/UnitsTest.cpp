#include "common/LengthUnit.h"
#include "common/Units.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

struct ParseCase
{
    const char* text;
    bool ok;
    double value;
};

class ParseDoubleTest : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseDoubleTest, ReadsOneDecimalNumber)
{
    const ParseCase& c = GetParam();
    double value = -99.0;
    EXPECT_EQ(ParseDouble(QString::fromUtf8(c.text), value), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseDoubleTest,
    testing::Values(ParseCase{"  12.5\t ", true, 12.5}, ParseCase{"12.5a", false, 12.5},
                    ParseCase{"-0.0", false, 0.0}, ParseCase{"0", true, 0.0}, ParseCase{"0.0", true, 0.0},
                    ParseCase{"00", true, 0.0}, ParseCase{"", false, 0.0}, ParseCase{"abc", false, 0.0},
                    ParseCase{".0", false, 0.0}, ParseCase{"+0", false, 0.0}, ParseCase{"-3.25", true, -3.25},
                    ParseCase{".5", true, 0.5}, ParseCase{"1e2", true, 100.0}, ParseCase{"12 5", false, 12.0},
                    // never valid lengths or feeds
                    ParseCase{"inf", false, 0.0}, ParseCase{"-infinity", false, 0.0}, ParseCase{"nan", false, 0.0},
                    ParseCase{"1e999", false, 0.0}, ParseCase{"0x1A", false, 0.0}, ParseCase{" -0X10", false, 0.0},
                    // a decimal comma is not a decimal point
                    ParseCase{"12,5", false, 12.0}, ParseCase{"１２", false, 0.0}));

// Only blanks and tabs may surround the number: no other white space, no NUL character.
TEST(ParseDouble, RefusesOtherWhiteSpaceAndNul)
{
    const struct
    {
        QString text;
        double value;
    } cases[] = {
        {QString::fromUtf8("5\0abc", 5), 5.0}, {QString::fromUtf8("5\0", 2), 5.0},
        {QStringLiteral("\n5"), 5.0},            {QStringLiteral("\v5"), 5.0},
        {QStringLiteral(" \r5"), 5.0},           {QStringLiteral("\f5"), 5.0},
        {QStringLiteral("5\n"), 5.0},            {QStringLiteral("\t5 \v"), 5.0},
    };
    for (const auto& c : cases) {
        double value = -99.0;
        EXPECT_FALSE(ParseDouble(c.text, value)) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(value, c.value) << c.text.toStdString();
    }
}

TEST(ParseDouble, IgnoresTheUserLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    double value = 0;
    const bool ok = ParseDouble(QStringLiteral("12.5"), value);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(value, 12.5);
}

TEST(Tolerance, AppliesTheToleranceTwice)
{
    EXPECT_TRUE(IsEqual(1.0, 1.000019));
    EXPECT_FALSE(IsEqual(1.0, 1.000021));
    EXPECT_TRUE(IsEqual(1.000019, 1.0));
    EXPECT_TRUE(IsGreater(1.000021, 1.0));
    EXPECT_FALSE(IsGreater(1.000019, 1.0));
    EXPECT_FALSE(IsGreater(1.0, 1.000021));
    EXPECT_TRUE(IsLessOrEqual(1.00001, 1.0));
    EXPECT_TRUE(IsLessOrEqual(0.5, 1.0));
    EXPECT_FALSE(IsLessOrEqual(1.000021, 1.0));
}

TEST(SpeedConversion, MinutesAndSeconds)
{
    EXPECT_DOUBLE_EQ(SpeedPerMinuteToPerSecond(600), 10.0);
    EXPECT_DOUBLE_EQ(SpeedPerSecondToPerMinute(10), 600.0);
}

TEST(LengthUnit, TextsAndFormatting)
{
    const CLengthUnit mm(false);
    const CLengthUnit inch(true);
    EXPECT_EQ(mm.m_nDecimals, 2);
    EXPECT_EQ(inch.m_nDecimals, 4);
    EXPECT_EQ(mm.GetUnitText(), QStringLiteral("mm"));
    EXPECT_EQ(inch.GetUnitText(), QStringLiteral("inch"));
    EXPECT_EQ(mm.FormatLength(25.4), QStringLiteral("25.40"));
    EXPECT_EQ(inch.FormatLength(25.4), QStringLiteral("1.0000"));
    EXPECT_EQ(mm.FormatLength(-1.005), QStringLiteral("-1.00")); // binary -1.00499...
    // What rounds to zero shows no sign, so that it reads back as a number.
    EXPECT_EQ(mm.FormatLength(-0.0001 * 25.4), QStringLiteral("0.00"));
    EXPECT_EQ(inch.FormatLength(-0.0001 * 25.4), QStringLiteral("-0.0001"));
    EXPECT_EQ(inch.FormatLength(-0.001), QStringLiteral("0.0000"));
    EXPECT_EQ(mm.FormatLength(-0.0), QStringLiteral("0.00"));
    EXPECT_EQ(FormatFixed(-0.04, 1), QStringLiteral("0.0"));
    EXPECT_EQ(FormatFixed(-0.05001, 1), QStringLiteral("-0.1"));
    EXPECT_EQ(FormatFixed(-10.0, 0), QStringLiteral("-10"));
}

TEST(LengthUnit, FormatIgnoresTheUserLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    const QString text = CLengthUnit(false).FormatLength(12.5);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text, QStringLiteral("12.50"));
}

struct BoundCase
{
    double bound; // as the check compares it: millimetres for a length
    int decimals;
    bool upper;
    double scale; // from what the field shows to what the check compares
    const char* shown;
};

// A bound in a range message is a number the field takes at its decimals and the check accepts:
// typed back, it passes.
TEST(FormatBound, ShowsANumberTheFieldTakesAndTheCheckAccepts)
{
    const BoundCase cases[] = {
        // A 6 mm shank in inches is 0.23622047: 0.2362 would be refused, so the bound rounds up.
        {6.0, 4, false, MM_PER_INCH, "0.2363"},
        {6.0, 2, false, 1.0, "6.00"},
        // Half of 4.1 - 1.1 is 1.4999999999999998: within the tolerance it is 1.50.
        {(4.1 - 1.1) / 2.0, 2, true, 1.0, "1.50"},
        {(4.1 - 1.1) / 2.0, 4, true, MM_PER_INCH, "0.0590"}, // 0.0591 inch is 1.50114 mm
        // The nearest numbers lie outside the range: the next ones inward.
        {1.236, 2, true, 1.0, "1.23"},
        {1.234, 2, false, 1.0, "1.24"},
        {3.0, 4, true, MM_PER_INCH, "0.1181"},
        {100.0, 4, true, MM_PER_INCH, "3.9370"},
        {-5000000.0, 4, false, MM_PER_INCH, "-196850.3937"},
        {5000000.0, 4, true, MM_PER_INCH, "196850.3937"},
        {-5000000.0, 2, false, 1.0, "-5000000.00"},
        {0.0, 2, false, 1.0, "0.00"},
        {90.0, 1, true, 1.0, "90.0"},
        // A feed bound of 0.125 mm/s shown with two decimals: 0.13 for the lower end, 0.12 for the upper.
        {0.125, 2, false, 1.0, "0.13"},
        {0.125, 2, true, 1.0, "0.12"},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.shown);
        const QString text = FormatBound(c.bound, c.decimals, c.upper, c.scale);
        EXPECT_EQ(text, QString::fromLatin1(c.shown));
        double typed = 0.0;
        ASSERT_TRUE(ParseDouble(text, typed));
        const double compared = typed * c.scale;
        EXPECT_TRUE(c.upper ? IsInRange(compared, compared - 1.0, c.bound) : IsInRange(compared, c.bound, compared + 1.0));
    }
    EXPECT_EQ(CLengthUnit(true).FormatBoundLength(6.0, false), QStringLiteral("0.2363"));
    EXPECT_EQ(CLengthUnit(false).FormatBoundLength((4.1 - 1.1) / 2.0, true), QStringLiteral("1.50"));
}

TEST(Tolerance, RangesHoldTheirBoundsWithinTheTolerance)
{
    EXPECT_TRUE(IsInRange(1.5, 0.0, (4.1 - 1.1) / 2.0));
    EXPECT_TRUE(IsInRange(1.50002, 0.0, 1.5));
    EXPECT_FALSE(IsInRange(1.50003, 0.0, 1.5));
    EXPECT_TRUE(IsInRange(-0.00002, 0.0, 1.5));
    EXPECT_FALSE(IsInRange(-0.00003, 0.0, 1.5));
}

// A count keeps its digits in both units: flutes 100 stay 100 in inches.
TEST(LengthUnit, ACountKeepsFourCharactersInBothUnits)
{
    EXPECT_EQ(CLengthUnit::GetMaxCountInputLength(QStringLiteral("100")), 3);
    EXPECT_EQ(CLengthUnit::GetMaxCountInputLength(QStringLiteral("12345")), 4);
    EXPECT_EQ(CLengthUnit::GetMaxCountInputLength(QStringLiteral("")), 0);
    // The length rule of inches would keep two.
    EXPECT_EQ(CLengthUnit(true).GetMaxInputLength(QStringLiteral("100")), 2);
}

struct InputLengthCase
{
    bool inch;
    const char* text;
    int kept;
};

class MaxInputLengthTest : public testing::TestWithParam<InputLengthCase>
{
};

TEST_P(MaxInputLengthTest, KeepsTheAllowedDigits)
{
    const InputLengthCase& c = GetParam();
    EXPECT_EQ(CLengthUnit(c.inch).GetMaxInputLength(QString::fromLatin1(c.text)), c.kept)
        << (c.inch ? "inch " : "mm ") << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MaxInputLengthTest,
    testing::Values(InputLengthCase{false, "12345", 4}, InputLengthCase{false, "123.456", 6},
                    InputLengthCase{false, "1.5", 3}, InputLengthCase{false, "1234.567", 7},
                    InputLengthCase{false, "12345.6", 4}, InputLengthCase{false, ".55", 3},
                    InputLengthCase{false, "", 0}, InputLengthCase{false, "-12.345", 6},
                    InputLengthCase{true, "1.234567", 6}, InputLengthCase{true, "-12", 3},
                    InputLengthCase{true, "123", 2}, InputLengthCase{true, ".5", 2},
                    InputLengthCase{true, ".55", 2}, InputLengthCase{true, "12.34567", 7},
                    InputLengthCase{true, "-1.23456", 7}, InputLengthCase{true, "1-2345", 6}));

} // namespace
