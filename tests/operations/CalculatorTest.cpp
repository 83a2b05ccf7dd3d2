/*
 * Checks the cutting conditions that the calculators derive from the current machine, tool and
 * material. Install puts one set of records into the CLibraryManager singleton, Calculate names a
 * material and runs a calculator, and the results for roughing and finishing are compared with
 * worked values. Most tests start from Defaults and change a few fields, so an expected number can
 * be read as the effect of that change. The manager is shared by the whole process, so it has to
 * be filled before a calculation and reset between tests.
 */
#include "libraries/LibraryManager.h"
#include "libraries/MillParam.h"
#include "operations/CalcuationMillParam.h"
#include "operations/pocket/PocketBuiltinCalcurationMillParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Also the key of the material map, and matched with its case: "wood" does not find it.
const QString kMaterial = QStringLiteral("Wood");

// The current machine, tool and material of a calculation.
struct Records
{
    // Plain copies. Changing them has no effect on a calculation until Install hands them to the
    // manager.
    tagMACHINESPEC machine;
    tagTOOLSPEC tool;
    tagMATERIALPARAM material;
};

// A 6 mm straight tool three diameters long on a machine of 3000-10000 rpm and 30-2400 mm/min:
// spindle 5300, feed 440, path interval 3, depths of cut 0.7 and 1.5.
Records Defaults()
{
    Records s;
    s.machine.MachineID = CLibraryManager::FIRST_MACHINE_ID;
    // The manager's current machine and tool are looked up by these ids, so a record stored under
    // another id is not used, as the failure cases show.
    s.machine.MinimumSpindle = 3000;
    s.machine.MaximumSpindle = 10000;
    // In mm per second, while the results are in mm per minute. The Z values bound the feed of a
    // milling tool: 0.5 x 60 = 30 and 40 x 60 = 2400.
    s.machine.MinimumSpeed = {1, 1, 0.5};
    s.machine.MaximumSpeed = {60, 60, 40};
    s.tool.ToolID = CLibraryManager::FIRST_TOOL_ID;
    s.tool.ToolType = TOOL_TYPE_STRAIGHT;
    s.tool.Diameter = 6;
    s.tool.EffectLength = 18;
    s.tool.Flute = 2;
    s.tool.DrillSpeed_Tobrin = 120;
    s.material.MaterialName = kMaterial;
    s.material.HardKey = 2;
    // On a 6 mm tool, 100 m/min is 100000 / (6 pi), about 5305 rpm, which comes out as 5300.
    s.material.RimSpeed = 100;
    s.material.FeedPerFlute = 0.05;
    s.material.HardnessFactor = 0.1;
    s.material.ToolCorect = 3;
    s.material.ZCorrect = 3;
    return s;
}

class CalculatorTest : public testing::Test
{
protected:
    // Reset on both sides, so that no test sees records of an earlier one or leaves its own
    // behind.
    void SetUp() override { CLibraryManager::ResetInstance(); }
    void TearDown() override { CLibraryManager::ResetInstance(); }

    // Makes the records of s the manager's current ones.
    static void Install(const Records& s)
    {
        // Tests call this once per case with the same ids, so the records of the case before have
        // to go first.
        CLibraryManager::ResetInstance();
        CLibraryManager* manager = CLibraryManager::GetInstance();
        auto* machine = new CMachineLib;
        machine->m_Spec = s.machine;
        manager->MachineLibs().Add(machine);
        auto* tool = new CToolLib;
        tool->m_Spec = s.tool;
        manager->ToolLibs().Add(tool);
        auto* materials = new CMaterialLib;
        // Ties the materials to the machine of s. They follow when a case changes the machine id.
        materials->m_Spec.MachineID = s.machine.MachineID;
        materials->m_Spec.MaterialMap.emplace(s.material.MaterialName, s.material);
        manager->MaterialLibs().Add(materials);
    }

    // Takes an rvalue so a calculator can be built in the call. The base reference lets both
    // calculators share this helper.
    static bool Calculate(CAbstractCalcurationMillParam&& calc, tagMILLPARAM& out, const QString& material = kMaterial)
    {
        calc.SetMaterialName(material);
        return calc.Calculate(out);
    }
};

TEST_F(CalculatorTest, StraightToolGetsEveryConditionOfTheMaterial)
{
    Install(Defaults());
    tagMILLPARAM out;
    ASSERT_TRUE(Calculate(CCalcuationMillParam(), out));
    tagMILLPARAM expected;
    // Rough and Finish differ only in the depth of cut, 0.7 against 1.5, and in the sixth value.
    expected.Rough = {5300, 440, 440, 3.0, 0.7, 0.2, 0.0};
    expected.Finish = {5300, 440, 440, 3.0, 1.5, 0.0, 0.0};
    EXPECT_EQ(out, expected);

    // Corner squaring finishes at the roughing depth of cut; nothing else changes.
    tagMILLPARAM pocket;
    ASSERT_TRUE(Calculate(CPocketBuiltinCalcurationMillParam(), pocket));
    expected.Finish.ZPitch = 0.7;
    EXPECT_EQ(pocket, expected);
}

TEST_F(CalculatorTest, ConditionsFollowMachineToolAndMaterial)
{
    using C = tagMILLCONDITION;
    struct Expect
    {
        // A pointer to a member, so that one loop can check whichever fields a case names, in both
        // conditions.
        double C::*field;
        double rough;
        double finish;
    };
    const struct
    {
        const char* name;
        std::function<void(Records&)> change;
        // Left empty where the case is not about the spindle, which is then not checked.
        std::optional<int> spindle;
        std::vector<Expect> expects;
    } cases[] = {
        {"rim speed above the spindle range", [](Records& s) { s.material.RimSpeed = 400; }, 10000,
         {{&C::XYSpeed, 890, 890}}},
        {"rim speed below the spindle range", [](Records& s) { s.material.RimSpeed = 50; }, 3000,
         {{&C::XYSpeed, 240, 240}}},
        {"one spindle speed only",
         [](Records& s) { s.machine.MinimumSpindle = s.machine.MaximumSpindle = 8000; }, 8000,
         {{&C::XYSpeed, 690, 690}}},
        // Drill: its own feed, Z feed cut to the machine's 90 mm/min, pitches from the diameter.
        {"drill",
         [](Records& s) {
             s.tool.ToolType = TOOL_TYPE_DRILL;
             // 1.5 mm/s is 90 mm/min and cuts the drill's 120 in Z. Its XY feed stays at 120, the
             // pitch is half the 6 mm diameter and the depth 0.8 of it.
             s.machine.MaximumSpeed.Z = 1.5;
         },
         3000, {{&C::XYSpeed, 120, 120}, {&C::ZSpeed, 90, 90}, {&C::XYPitch, 3, 3}, {&C::ZPitch, 4.8, 4.8}}},
        {"feed above the machine's range", [](Records& s) { s.material.FeedPerFlute = 1; }, 5300,
         {{&C::XYSpeed, 2400, 2400}, {&C::ZSpeed, 2400, 2400}}},
        {"feed below the machine's range", [](Records& s) { s.material.FeedPerFlute = 0.001; }, 5300,
         {{&C::XYSpeed, 30, 30}, {&C::ZSpeed, 30, 30}}},
        // A short straight tool counts as three diameters long, in the feed and in the depth.
        {"straight tool two diameters long", [](Records& s) { s.tool.EffectLength = 12; }, 5300,
         {{&C::XYSpeed, 440, 440}, {&C::ZPitch, 0.7, 1.5}}},
        {"straight tool four diameters long", [](Records& s) { s.tool.EffectLength = 24; }, 5300,
         {{&C::XYSpeed, 330, 330}, {&C::ZPitch, 0.53, 1.5}}},
        // A short chamfer tool keeps its ratio in the feed.
        {"chamfer tool two diameters long, soft material",
         [](Records& s) {
             s.tool.ToolType = TOOL_TYPE_CHAMFER;
             // Two diameters give 440 x 3 / 2 = 660. The straight tool of the same length stays at
             // 440, because its ratio does not go below three. At four diameters both values
             // shrink: 440 x 3 / 4 = 330, and 0.7 x 3 / 4 = 0.525, which becomes 0.53.
             s.tool.EffectLength = 12;
         },
         5300, {{&C::XYSpeed, 660, 660}, {&C::XYPitch, 0.5, 0.5}, {&C::ZPitch, 0.5, 0.5}}},
        {"chamfer tool, hardest material",
         [](Records& s) {
             s.tool.ToolType = TOOL_TYPE_CHAMFER;
             s.material.HardKey = 1;
         },
         std::nullopt, {{&C::XYPitch, 1.0, 1.0}, {&C::ZPitch, 1.0, 1.0}}},
        {"depth of cut of 0.004", [](Records& s) { s.material.ZCorrect = 0.912; }, std::nullopt,
         {{&C::ZPitch, 0.01, 1.5}}},
        {"negative depth of cut", [](Records& s) { s.material.ZCorrect = 0; }, std::nullopt,
         {{&C::ZPitch, 0.01, 1.5}}},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps the changes from adding up.
        Records s = Defaults();
        c.change(s);
        Install(s);
        tagMILLPARAM out;
        ASSERT_TRUE(Calculate(CCalcuationMillParam(), out)) << c.name;
        if (c.spindle) {
            EXPECT_EQ(out.Rough.Spindle, *c.spindle) << c.name;
            EXPECT_EQ(out.Finish.Spindle, *c.spindle) << c.name;
        }
        for (const Expect& e : c.expects) {
            EXPECT_NEAR(out.Rough.*e.field, e.rough, 1e-9) << c.name;
            EXPECT_NEAR(out.Finish.*e.field, e.finish, 1e-9) << c.name;
        }
    }
}

TEST_F(CalculatorTest, FeedIsRoundedToWholeMillimetresThenToTens)
{
    // A 10 mm straight tool three diameters long, one flute, at 6000 rpm: the feed is
    // (0.1 V + 130) x 0.02 x 6000 x FeedPerFlute / 3 with the rim speed V = 6000 pi 10 / 1000.
    Records s = Defaults();
    // With a single speed the spindle is fixed, so the feed varies only with FeedPerFlute.
    s.machine.MinimumSpindle = s.machine.MaximumSpindle = 6000;
    s.tool.Diameter = 10;
    s.tool.EffectLength = 30;
    s.tool.Flute = 1;
    // The feed for a FeedPerFlute of 1, about 5954 mm/min. Dividing a wanted feed by it gives the
    // setting that produces that feed before rounding.
    const double feedPerUnit = (0.1 * 6000 * 3.1415926535 * 10 / 1000 + 130) * 0.02 * 6000 / 3;
    const struct
    {
        // 1234.6 tells the two roundings apart: it becomes 1235 and then 1240, where rounding
        // straight to tens would give 1230. In the same way 1244.6 ends at 1250.
        double feed;
        double expected;
    } cases[] = {{1234.4, 1230}, {1234.6, 1240}, {1235.0, 1240}, {1244.4, 1240}, {1244.6, 1250}, {31.0, 30}};
    for (const auto& c : cases) {
        s.material.FeedPerFlute = c.feed / feedPerUnit;
        Install(s);
        tagMILLPARAM out;
        ASSERT_TRUE(Calculate(CCalcuationMillParam(), out)) << c.feed;
        EXPECT_EQ(out.Rough.XYSpeed, c.expected) << c.feed;
        EXPECT_EQ(out.Finish.XYSpeed, c.expected) << c.feed;
    }
}

TEST_F(CalculatorTest, FailedCalculationLeavesEveryValueZero)
{
    const struct
    {
        const char* name;
        std::function<void(Records&)> change;
        // The name asked for, while the library holds only kMaterial.
        QString material;
    } cases[] = {
        {"material not in the library", [](Records&) {}, QStringLiteral("Steel")},
        // The drill's spindle and feed need no material; its path interval does.
        {"drill, material not in the library", [](Records& s) { s.tool.ToolType = TOOL_TYPE_DRILL; },
         QStringLiteral("wood")},
        {"tool without diameter", [](Records& s) { s.tool.Diameter = 0; }, kMaterial},
        {"drill without diameter",
         [](Records& s) {
             s.tool.ToolType = TOOL_TYPE_DRILL;
             s.tool.Diameter = 0;
         },
         kMaterial},
        {"chamfer tool without effective length",
         [](Records& s) {
             s.tool.ToolType = TOOL_TYPE_CHAMFER;
             s.tool.EffectLength = 0;
         },
         kMaterial},
        {"straight tool without effective length", [](Records& s) { s.tool.EffectLength = 0; }, kMaterial},
        {"no current tool", [](Records& s) { s.tool.ToolID = 12; }, kMaterial},
        {"no current machine", [](Records& s) { s.machine.MachineID = 21; }, kMaterial},
    };
    for (const auto& c : cases) {
        Records s = Defaults();
        c.change(s);
        Install(s);
        for (bool pocket : {false, true}) {
            tagMILLPARAM out;
            // Values left from before must be cleared as well: a failed Calculate resets the whole
            // result and does not just leave it alone.
            out.Rough.Spindle = 1234;
            out.Finish.ZPitch = 5;
            const bool ok = pocket ? Calculate(CPocketBuiltinCalcurationMillParam(), out, c.material)
                                   : Calculate(CCalcuationMillParam(), out, c.material);
            EXPECT_FALSE(ok) << c.name;
            EXPECT_EQ(out, tagMILLPARAM{}) << c.name;
        }
    }

    // The last case is a manager with no records added at all.
    CLibraryManager::ResetInstance();
    tagMILLPARAM out;
    EXPECT_FALSE(Calculate(CCalcuationMillParam(), out));
    EXPECT_EQ(out, tagMILLPARAM{});
}

TEST_F(CalculatorTest, SpindleStepNeedsNoMaterialForOneSpeedOrADrill)
{
    Records s = Defaults();
    s.machine.MinimumSpindle = s.machine.MaximumSpindle = 8000;
    Install(s);
    CCalcuationMillParam calc;
    // This name is not in the library, yet the spindle step succeeds, since a range of 8000 to
    // 8000 leaves nothing to work out from the rim speed.
    calc.SetMaterialName(QStringLiteral("Steel"));
    tagMILLPARAM out;
    EXPECT_TRUE(calc.CalcSpindle(out));
    EXPECT_EQ(out.Rough.Spindle, 8000);
    EXPECT_EQ(out.Finish.Spindle, 8000);
    // The steps that need the material fail and write nothing.
    out.Rough.XYPitch = 7;
    // Unlike Calculate, a single step that fails leaves the result as it was: the 7 stays, and the
    // feed keeps its initial 0.
    EXPECT_FALSE(calc.CalcXYPitch(out));
    EXPECT_FALSE(calc.CalcXYSpeed(out));
    EXPECT_EQ(out.Rough.XYPitch, 7);
    EXPECT_EQ(out.Rough.XYSpeed, 0);
}

TEST(AbstractCalculator, CalculatesNothingAndSucceeds)
{
    // The base reads no records, so this needs neither the fixture nor Install. Its Calculate
    // reports success and keeps the caller's values, so true alone does not mean that anything was
    // computed.
    CAbstractCalcurationMillParam calc;
    calc.SetMaterialName(QStringLiteral("Wood"));
    tagMILLPARAM out;
    out.Rough.Spindle = 7;
    EXPECT_TRUE(calc.Calculate(out));
    EXPECT_EQ(out.Rough.Spindle, 7);
}

} // namespace
