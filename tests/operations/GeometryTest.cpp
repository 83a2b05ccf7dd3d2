/*
 * Tests the vector type and the two array types that the operations build on: arithmetic and
 * rotation, resizing and moving arrays of vectors, and ownership in the pointer array. Results of
 * rotations are compared within a small tolerance, since pi is not exact in a double. Empty
 * arrays, single elements, a refused size and null entries are tried beside the normal cases.
 */
#include "operations/TPArray.h"
#include "operations/TVArray.h"
#include "operations/Vector.h"
#include "tests/support/RecordingMessageService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(Vector, NormalizeLeavesAZeroLengthVectorAlone)
{
    // Its length is about 0.000014 and not exactly zero, so Normalize has to work with a
    // threshold. Dividing by the length would give about (0.707, 0.707, 0).
    CVector tiny(0.00001, 0.00001, 0);
    tiny.Normalize();
    EXPECT_EQ(tiny, CVector(0.00001, 0.00001, 0));

    CVector v(3, 4, 0);
    v.Normalize();
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    EXPECT_DOUBLE_EQ(v.y, 0.8);
    EXPECT_DOUBLE_EQ(v.z, 0.0);
}

TEST(Vector, ArithmeticAndRotation)
{
    EXPECT_EQ(CVector(1, 2, 3) - CVector(0.5, 4, -1), CVector(0.5, -2, 4));
    EXPECT_EQ(CVector(1, 2, 3) + CVector(0.5, 4, -1), CVector(1.5, 6, 2));
    CVector p(1, 1, 1);
    EXPECT_EQ(p += CVector(1, 2, 3), CVector(2, 3, 4));
    EXPECT_EQ(p, CVector(2, 3, 4));

    CVector r(1, 0, 5);
    // Turns the vector in place; a positive angle takes +X towards +Y and leaves z as it was.
    RotateZ(r, kPi / 2);
    EXPECT_NEAR(r.x, 0.0, 1e-12);
    EXPECT_NEAR(r.y, 1.0, 1e-12);
    EXPECT_EQ(r.z, 5.0);
}

TVArray<> Line(int n)
{
    TVArray<> a;
    // EXPECT and not ASSERT, since googletest's ASSERT cannot be used in a function that returns a
    // value. Element i is (i, 10i, 0), so each x tells the original index.
    EXPECT_TRUE(a.SetSize(n));
    for (int i = 0; i < n; ++i)
        a[i] = CVector(i, 10.0 * i, 0);
    return a;
}

TEST(TVArray, ReverseTranslateRotate)
{
    TVArray<> empty;
    empty.Reverse();
    empty.Translate(CVector(1, 1, 1));
    EXPECT_TRUE(empty.IsEmpty());

    TVArray<> one = Line(1);
    one.Reverse();
    EXPECT_EQ(one[0], CVector(0, 0, 0));

    TVArray<> five = Line(5);
    five.Reverse();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(five[i], CVector(4 - i, 10.0 * (4 - i), 0));

    // After the reversal the first element is (4, 40, 0), which moves to (5, 39, 2).
    five.Translate(CVector(1, -1, 2));
    EXPECT_EQ(five[0], CVector(5, 39, 2));

    TVArray<> turned = Line(3);
    turned.Rotate(kPi);
    EXPECT_NEAR(turned[2].x, -2.0, 1e-12);
    EXPECT_NEAR(turned[2].y, -20.0, 1e-12);
}

TEST(TVArray, SetSizeFailureIsReportedOnceAndReturnsFalse)
{
    CRecordingMessageService recorder;
    TVArray<> a = Line(3);
    // About 48 GiB: more than this machine can give.
    EXPECT_FALSE(a.SetSize(std::numeric_limits<int>::max()));
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].type, MessageBoxType::IconError);
    // A refused size must leave the old elements and their count in place.
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[2], CVector(2, 20, 0));
}

struct Counted
{
    explicit Counted(int* deletions) : m_deletions(deletions) {}
    ~Counted() { ++*m_deletions; }
    // Points to a counter outside the object, so that deletions can still be counted once the
    // objects are gone.
    int* m_deletions;
};

TEST(TPArray, OwnsItsElementsAndSkipsNulls)
{
    int deletions = 0;
    {
        TPArray<Counted> list;
        EXPECT_TRUE(list.Add(std::make_unique<Counted>(&deletions)));
        EXPECT_TRUE(list.Add(nullptr));
        EXPECT_TRUE(list.Add(std::make_unique<Counted>(&deletions)));
        EXPECT_EQ(list.GetSize(), 3);
        EXPECT_EQ(list[1], nullptr);
        // The null entry counts towards the size of 3 but not towards the deletions. The element
        // added afterwards is deleted by the list's destructor at the end of the inner scope,
        // which makes 3.
        list.RemoveAll();
        EXPECT_EQ(deletions, 2);
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_TRUE(list.Add(std::make_unique<Counted>(&deletions)));
    }
    EXPECT_EQ(deletions, 3);
}

} // namespace
