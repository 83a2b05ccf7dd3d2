/*
 * Checks in memory how the arrays of tool, machine and material records search and sort, and how
 * the string-keyed maps order and replace entries. Tests fill an array, run a search or sort, and
 * compare ids or record pointers with the expected ones. The arrays keep the pointers they are
 * given, so who frees a record depends on how the test made it: records from new go through
 * DeleteAll, while records on the stack or in a vector must not. Sorts move pointers in place, so
 * an index taken before a sort may name another record afterwards.
 */
#include "libraries/MachineLibArray.h"
#include "libraries/MaterialLibArray.h"
#include "libraries/MillParamLib.h"
#include "libraries/ToolLibArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Tools owned by the test, named so that records with equal keys can be told apart.
class ToolArray
{
public:
    explicit ToolArray(std::initializer_list<std::pair<int, double>> tools)
    {
        int n = 0;
        for (const auto& [id, diameter] : tools) {
            auto* tool = new CToolLib;
            tool->m_Spec.ToolID = id;
            tool->m_Spec.Diameter = diameter;
            // The name is the insertion position, so after a sort Names() spells out where each
            // record came from. This reads unambiguously up to ten tools, while the positions have
            // one digit.
            tool->m_Spec.ToolName = QString::number(n++);
            array.Add(tool);
        }
    }
    ~ToolArray() { array.DeleteAll(); }

    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (const CToolLib* tool : array)
            ids.push_back(tool->m_Spec.ToolID);
        return ids;
    }
    QString Names() const
    {
        QString names;
        for (const CToolLib* tool : array)
            names += tool->m_Spec.ToolName;
        return names;
    }

    CToolLibArray array;
};

TEST(ToolLibArray, FindsTheFirstRecordOfAnId)
{
    CToolLibArray empty;
    EXPECT_EQ(empty.FindByToolID(11), nullptr);

    ToolArray tools{{9999, 1}, {11, 2}, {9999, 3}};
    EXPECT_EQ(tools.array.FindByToolID(9999), tools.array[0]);
    EXPECT_EQ(tools.array.FindByToolID(11), tools.array[1]);
    EXPECT_EQ(tools.array.FindByToolID(12), nullptr);
}

TEST(ToolLibArray, SortsByIdAndDiameter)
{
    ToolArray tools{{31, 3}, {11, 6}, {21, 1}};
    tools.array.SortByDiameter();
    // The largest diameter comes first: 6, 3, 1 belong to ids 11, 31, 21. Sorting again below must
    // neither flip the direction nor move anything.
    EXPECT_EQ(tools.Ids(), (std::vector<int>{11, 31, 21}));
    tools.array.SortByDiameter();
    EXPECT_EQ(tools.Ids(), (std::vector<int>{11, 31, 21}));

    EXPECT_DOUBLE_EQ(tools.array.GetLargestDiameter(), 6.0);
    // Asking for the largest diameter has a side effect: the array, in diameter order until now,
    // is left in id order.
    EXPECT_EQ(tools.Ids(), (std::vector<int>{11, 21, 31}));

    CToolLibArray empty;
    EXPECT_DOUBLE_EQ(empty.GetLargestDiameter(), 0.0);
}

// The order of equal keys is shown to the user, so it must be the one this sort leaves:
// 9999 (0), 1 (1), 9999 (2), 5 (3) ends with the two user tools swapped.
TEST(ToolLibArray, EqualKeysEndInTheSortsOwnOrder)
{
    ToolArray tools{{9999, 0}, {1, 0}, {9999, 0}, {5, 0}};
    tools.array.SortByToolID();
    EXPECT_EQ(tools.Ids(), (std::vector<int>{1, 5, 9999, 9999}));
    // Ids 1 and 5 come from positions 1 and 3, then the two 9999 records follow as 2 and 0. A
    // stable sort would give 1302, so replacing the algorithm with one would fail here.
    EXPECT_EQ(tools.Names(), QStringLiteral("1320"));

    ToolArray same{{7, 0}, {7, 0}, {7, 0}};
    same.array.SortByToolID();
    EXPECT_EQ(same.Names(), QStringLiteral("012"));
}

// Ids compare as unsigned 32-bit numbers: a negative id sorts after every positive one.
TEST(ToolLibArray, IdsCompareUnsigned)
{
    ToolArray tools{{-1, 0}, {9999, 0}, {11, 0}};
    tools.array.SortByToolID();
    // As an unsigned 32-bit number -1 is 4294967295, which puts it behind 9999.
    EXPECT_EQ(tools.Ids(), (std::vector<int>{11, 9999, -1}));
}

// Patterns that drive a quicksort to its deepest work stack; the sort refuses to run past its
// stack, so a completed sort shows the bound held.
TEST(ToolLibArray, SortStaysWithinItsStackOnHardPatterns)
{
    // The fixed seed and the plain remainder below give the same keys with every standard library;
    // a distribution class would not guarantee that.
    std::mt19937 random(4);
    const int n = 257;
    std::vector<std::vector<int>> patterns(6, std::vector<int>(n));
    for (int i = 0; i < n; ++i) {
        patterns[0][i] = 5;                          // all equal
        patterns[1][i] = i;                          // sorted
        patterns[2][i] = n - i;                      // reversed
        // With n = 257 the keys climb from 0 to 127, jump to 129 at index 128 and fall to 1 at the
        // end.
        patterns[3][i] = i < n / 2 ? i : n - i;      // organ pipe
        patterns[4][i] = i % 2;                      // two keys interleaved
        patterns[5][i] = static_cast<int>(random() % 8);
    }
    for (const std::vector<int>& keys : patterns) {
        CToolLibArray array;
        // Sized once before any address is taken, since growing the vector would move the records
        // and leave the array with dangling pointers. The vector owns them, so DeleteAll has no
        // place here.
        std::vector<CToolLib> records(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            records[i].m_Spec.ToolID = keys[i];
            array.Add(&records[i]);
        }
        // Called directly rather than through a Sort method because the returned bool is what
        // tells a completed sort from a refused one. The bounds are inclusive, hence GetSize() -
        // 1.
        ASSERT_TRUE(QuickSortLibsByIntKey<CToolLib>(
            array, true, 0, array.GetSize() - 1,
            [](const CToolLib& t) { return t.m_Spec.ToolID; }));
        std::vector<int> sorted = keys;
        // Signed comparison agrees with the sort's unsigned one here because no pattern holds a
        // negative key.
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> got;
        for (const CToolLib* tool : array)
            got.push_back(tool->m_Spec.ToolID);
        EXPECT_EQ(got, sorted);
    }
}

TEST(ToolLibArray, IndexOutsideTheArrayThrows)
{
    ToolArray tools{{11, 1}};
    // With one tool only index 0 exists, so an index equal to the size is already out of range.
    EXPECT_THROW(tools.array.GetAt(1), std::out_of_range);
    EXPECT_THROW(tools.array.GetAt(-1), std::out_of_range);
    EXPECT_THROW(tools.array.RemoveAt(1), std::out_of_range);
}

TEST(MachineLibArray, SortsAndFindsTheLowestIndexOfAnId)
{
    CMachineLibArray machines;
    for (int id : {101, 21, 11, 21}) {
        auto* machine = new CMachineLib;
        machine->m_Spec.MachineID = id;
        machines.Add(machine);
    }
    CMachineLib* firstOf21 = machines[1];
    // The array is still unsorted here, with id 21 at indexes 1 and 3; the search must return the
    // one at index 1.
    EXPECT_EQ(machines.FindByMachineID(21), firstOf21);
    EXPECT_EQ(machines.FindByMachineID(12), nullptr);
    machines.SortByMachineID();
    std::vector<int> ids;
    for (const CMachineLib* machine : machines)
        ids.push_back(machine->m_Spec.MachineID);
    EXPECT_EQ(ids, (std::vector<int>{11, 21, 21, 101}));
    machines.DeleteAll();
    EXPECT_TRUE(machines.IsEmpty());
}

TEST(MaterialLib, NewAndCopiedLibraries)
{
    CMaterialLib fresh;
    EXPECT_EQ(fresh.m_Spec.MachineID, 11);
    EXPECT_TRUE(fresh.GetMachineName().isEmpty());
    EXPECT_TRUE(fresh.GetSelectedMaterial().isEmpty());

    CMaterialLib src;
    src.m_Spec.MachineID = 21;
    src.m_Spec.MachineName = QStringLiteral("Vesko");
    src.m_Spec.FilePath = QStringLiteral("/x/mtl_vesko.xml");
    src.m_Spec.MaterialMap.emplace(QStringLiteral("Wood"), tagMATERIALPARAM{});
    src.SetSelectedMaterial(QStringLiteral("Wood"));
    CMaterialLib dst;
    dst.SetSelectedMaterial(QStringLiteral("Cork"));
    EXPECT_TRUE(dst.CopyFrom(src));
    EXPECT_EQ(dst.GetSpec(), src.GetSpec());
    // CopyFrom takes over the spec but not the selection: Cork stays selected although the copied
    // map holds only Wood.
    EXPECT_EQ(dst.GetSelectedMaterial(), QStringLiteral("Cork"));

    CMaterialLibArray libs;
    libs.Add(&dst);
    libs.Add(&src);
    // Both libraries now carry id 21, so the one added first is found. Id 11, with which dst
    // started, was overwritten by the copy.
    EXPECT_EQ(libs.FindByMachineID(21), &dst);
    EXPECT_EQ(libs.FindByMachineID(11), nullptr);
}

// Map keys order by UTF-16 code units: a character outside the BMP (a surrogate pair) sorts
// before U+FF21, upper case before lower case.
TEST(OrdinalMap, KeysOrderByUtf16CodeUnits)
{
    CParamMap map;
    const QString astral = QString::fromUcs4(U"\U0001F600");
    const QString fullwidthA = QString::fromUcs4(U"\uFF21");
    for (const QString& key : {fullwidthA, astral, QStringLiteral("b"), QStringLiteral("B"),
                               QStringLiteral("a,b"), QStringLiteral("A,b")})
        map.emplace(key, tagMILLPARAM{});
    QStringList keys;
    for (const auto& [key, value] : map)
        keys << key;
    // The astral character starts with the unit D83D, which is below FF21, although its code point
    // 1F600 is the higher one. Comparing by code point would swap the last two keys.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("A,b"), QStringLiteral("B"), QStringLiteral("a,b"),
                                 QStringLiteral("b"), astral, fullwidthA}));
}

TEST(MillParamLib, AddParamReplacesOrInserts)
{
    CMillParamLib lib;
    tagMILLPARAM first;
    first.Rough.Spindle = 1000;
    tagMILLPARAM second;
    second.Rough.Spindle = 2000;
    lib.AddParam(QStringLiteral("T"), QStringLiteral("Wood"), first);
    lib.AddParam(QStringLiteral("T"), QStringLiteral("Cork"), first);
    lib.AddParam(QStringLiteral("T"), QStringLiteral("Wood"), second);
    const CParamMap map = lib.GetParamMap();
    ASSERT_EQ(map.size(), 2u);
    // Tool and material are joined with a comma into one key, and Cork sorts before Wood although
    // it was added later.
    EXPECT_EQ(map.begin()->first, QStringLiteral("T,Cork"));
    EXPECT_EQ(map.at(QStringLiteral("T,Wood")), second);
}

} // namespace
