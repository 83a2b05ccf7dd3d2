/*
 * Follows a cut from the dialog page to the finished job, replacing the roles around the factory
 * with spies that log what they receive. The first tests cover the pieces alone: the page filling
 * a record or a viewer, the switcher and the tool selector. The factory tests then check that each
 * step reaches the right role. The output tests run a real writer and a small rectangle generator,
 * and compare the bytes in a file or print queue with a job written to memory. A factory must be
 * initialized before its roles are used, and the page must be read before machine, tool and
 * conditions are set, because reading it clears them.
 */
#include "libraries/MillParam.h"
#include "operations/AbstractCalcurationMillParam.h"
#include "operations/AbstractParamManager.h"
#include "operations/AbstractPathGenerator.h"
#include "operations/AbstractSwitcher.h"
#include "operations/AbstractToolSelector.h"
#include "operations/AbstractViewer.h"
#include "operations/ControlHost.h"
#include "operations/MillingFactory.h"
#include "operations/chamfer/ChamferPostProcessor.h"
#include "tests/support/FakeMillingPage.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/JobChecker.h"
#include "tests/support/MemoryStream.h"
#include "tests/support/PrivateScheduler.h"
#include "tests/support/RecordingCanvas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cups/ipp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Numbers take Qt's default short form, so 0.25 stays "0.25" and a zero z prints as "0". The
// expected logs rely on this.
QString Text(const CVector& v)
{
    return QStringLiteral("(%1,%2,%3)").arg(v.x).arg(v.y).arg(v.z);
}

// Logs every value pushed into it, into a log it shares with the page.
class CRecordingViewer : public CAbstractViewer
{
public:
    // The log is borrowed and must outlive the viewer. Passing the page's own log makes getters
    // and setters appear in one sequence, which shows whether a value was read just before it was
    // handed on.
    explicit CRecordingViewer(QStringList* log) : m_log(log) {}

    void SetDepth(double d) override { Log("SetDepth", d); }
    void SetToolUpHeight(double d) override { Log("SetToolUpHeight", d); }
    void SetSize(const CVector& v) override { Log("SetSize", v); }
    void SetStartPoint(const CVector& v) override { Log("SetStartPoint", v); }
    void SetEndPoint(const CVector& v) override { Log("SetEndPoint", v); }
    void SetCenterPoint(const CVector& v) override { Log("SetCenterPoint", v); }
    void SetStartExtension(double d) override { Log("SetStartExtension", d); }
    void SetEndExtension(double d) override { Log("SetEndExtension", d); }
    void SetAngle(double d) override { Log("SetAngle", d); }
    void SetWidth(double d) override { Log("SetWidth", d); }
    void SetOffset(double d) override { Log("SetOffset", d); }
    void SetChamferWidth(double d) override { Log("SetChamferWidth", d); }
    void SetCornerR(double d) override { Log("SetCornerR", d); }
    void SetGrooveWidth(double d) override { Log("SetGrooveWidth", d); }

protected:
    // One fixed label is enough to check the font and background mode that the caller sets around
    // this method.
    void DrawLabels(IPreviewCanvas& canvas) override { canvas.DrawText(QRect(1, 2, 30, 40), 1, QStringLiteral("label")); }

private:
    void Log(const char* setter, double d) { m_log->append(QStringLiteral("%1 %2").arg(QLatin1String(setter)).arg(d)); }
    void Log(const char* setter, const CVector& v) { m_log->append(QLatin1String(setter) + QLatin1Char(' ') + Text(v)); }

    QStringList* m_log;
};

// Every getter returns a value of its own, so a value that lands in the wrong field shows.
CFakeMillingPage::Values Sentinels()
{
    CFakeMillingPage::Values v;
    v.shapeSpec = 1307;
    v.sizeSpec = 1312;
    v.start = {1.5, 2.5, 0.25};
    v.end = {3.5, 4.5};
    v.size = {5.5, 6.5};
    v.center = {16.5, 17.5};
    v.shapeType = 3;
    v.depth = 8.5;
    v.toolUpHeight = 9.5;
    v.offset = 10.5;
    v.startExtension = 11.5;
    v.endExtension = 12.5;
    v.angle = 13.5;
    v.width = 7.5;
    v.chamferSide = 2;
    // The flags are true because a cleared record holds false, so a flag that is never copied
    // shows up.
    v.cornerSquaring = true;
    v.cornersOnly = true;
    v.resetZOrigin = true;
    v.chamferEdge = true;
    v.drillMode = true;
    v.chamferWidth = 14.5;
    v.cornerR = 15.5;
    v.grooveWidth = 18.5;
    return v;
}

TEST(MillingPage, FillParamManagerReadsTheShapeInOrderAndResetsEverythingButTheStocker)
{
    CFakeMillingPage page(Sentinels());
    CAbstractParamManager rec;
    // The record starts with leftovers from an earlier cut. Filling it must clear the speeds,
    // origin and tool radius and keep the stocker number.
    rec.m_nStockerNo = 5;
    rec.m_dRoughXYSpeed = 100;
    rec.m_dMaxXYSpeed = 3600;
    rec.m_vOrigin = {1, 2, 3};
    rec.m_dToolRadius = 3;

    page.FillParamManager(rec);

    // The shape spec is read once, right after the values are updated, and then passed to the
    // getters that depend on it. That is why 1307 appears as their argument.
    const QStringList expected = {
        "UpdateValues", "GetShapeSpec", "GetStartPoint(1307)", "GetEndPoint(1307)", "GetSize(1307,1312)",
        "GetWidth", "GetShapeType(1307)", "GetDepth", "GetToolUpHeight", "GetOffset", "GetStartExtension",
        "GetEndExtension", "GetAngle", "GetChamferSide", "IsCornerSquaring", "IsCornersOnly", "IsResetZOrigin",
        "GetChamferWidth", "IsChamferEdge", "GetCornerR", "IsDrillMode"};
    EXPECT_EQ(*page.log, expected);

    const CFakeMillingPage::Values& v = page.v;
    EXPECT_EQ(rec.m_vStart, v.start);
    EXPECT_EQ(rec.m_vEnd, v.end);
    EXPECT_EQ(rec.m_vSize, v.size);
    EXPECT_EQ(rec.m_dWidth, v.width);
    EXPECT_EQ(rec.m_nShapeType, v.shapeType);
    EXPECT_EQ(rec.m_dDepth, v.depth);
    EXPECT_EQ(rec.m_dToolUpHeight, v.toolUpHeight);
    EXPECT_EQ(rec.m_dOffset, v.offset);
    EXPECT_EQ(rec.m_dStartExtension, v.startExtension);
    EXPECT_EQ(rec.m_dEndExtension, v.endExtension);
    EXPECT_EQ(rec.m_dAngle, v.angle);
    EXPECT_EQ(rec.m_nChamferSide, v.chamferSide);
    EXPECT_TRUE(rec.m_bCornerSquaring);
    EXPECT_TRUE(rec.m_bCornersOnly);
    EXPECT_TRUE(rec.m_bResetZOrigin);
    EXPECT_EQ(rec.m_dChamferWidth, v.chamferWidth);
    EXPECT_TRUE(rec.m_bChamferEdge);
    EXPECT_EQ(rec.m_dCornerR, v.cornerR);
    EXPECT_TRUE(rec.m_bDrillMode);

    // The stocker keeps its 5 while the rest of the leftovers fall to zero. A caller therefore has
    // to set machine limits, conditions, tool and origin again after each fill.
    EXPECT_EQ(rec.m_nStockerNo, 5);
    EXPECT_EQ(rec.m_dRoughXYSpeed, 0.0);
    EXPECT_EQ(rec.m_dMaxXYSpeed, 0.0);
    EXPECT_EQ(rec.m_vOrigin, CVector());
    EXPECT_EQ(rec.m_dToolRadius, 0.0);
}

TEST(MillingPage, PageWithoutGettersFillsZeros)
{
    CMillingPage page;
    CFakeMillingPage full(Sentinels());
    CAbstractParamManager rec;
    // Filling from a complete page first gives the record nonzero fields, so the zeros below prove
    // that the plain page overwrites them rather than leaving them alone.
    full.FillParamManager(rec);
    rec.m_nStockerNo = 4;

    page.FillParamManager(rec);

    EXPECT_EQ(rec.m_vStart, CVector());
    EXPECT_EQ(rec.m_vSize, CVector());
    EXPECT_EQ(rec.m_dDepth, 0.0);
    EXPECT_EQ(rec.m_nShapeType, 0);
    EXPECT_FALSE(rec.m_bChamferEdge);
    EXPECT_FALSE(rec.m_bDrillMode);
    EXPECT_EQ(rec.m_nStockerNo, 4);
    EXPECT_TRUE(page.GetInputLimits().empty());
}

TEST(MillingPage, PushToViewerHandsEachValueToItsSetterInOrder)
{
    CFakeMillingPage page(Sentinels());
    CRecordingViewer viewer(page.log);

    page.PushToViewer(viewer);

    // Each getter is followed directly by its setter. The centre point and groove width are read
    // here but not when a record is filled, while shape type, chamfer side and the flags go to the
    // record and not to the viewer.
    const QStringList expected = {
        "UpdateValues", "GetShapeSpec",
        "GetStartPoint(1307)", "SetStartPoint (1.5,2.5,0.25)",
        "GetEndPoint(1307)", "SetEndPoint (3.5,4.5,0)",
        "GetSize(1307,1312)", "SetSize (5.5,6.5,0)",
        "GetWidth", "SetWidth 7.5",
        "GetDepth", "SetDepth 8.5",
        "GetToolUpHeight", "SetToolUpHeight 9.5",
        "GetOffset", "SetOffset 10.5",
        "GetStartExtension", "SetStartExtension 11.5",
        "GetEndExtension", "SetEndExtension 12.5",
        "GetAngle", "SetAngle 13.5",
        "GetCenterPoint(1307)", "SetCenterPoint (16.5,17.5,0)",
        "GetChamferWidth", "SetChamferWidth 14.5",
        "GetCornerR", "SetCornerR 15.5",
        "GetGrooveWidth", "SetGrooveWidth 18.5"};
    EXPECT_EQ(*page.log, expected);
}

// Enables and disables controls by id, as the cut dialog would; it has only the ids it was given.
class CRecordingHost : public IControlHost
{
public:
    explicit CRecordingHost(std::vector<int> ids) : m_ids(std::move(ids)) {}
    // An id the host was not given is ignored without an entry, as for a dialog that lacks the
    // control. The order of the entries is the order of the calls.
    void EnableControl(int nID, bool bEnable) override
    {
        if (std::find(m_ids.begin(), m_ids.end(), nID) != m_ids.end())
            switched.push_back({nID, bEnable});
    }
    struct Switched
    {
        int id;
        bool enable;
        bool operator==(const Switched&) const = default;
    };
    std::vector<Switched> switched;

private:
    std::vector<int> m_ids;
};

// A shape that disables two groups, one per mode.
class CTwoModeSwitcher : public CAbstractSwitcher
{
public:
    void Switch(IControlHost* pDlg, int nMode, bool bEnable) override
    {
        // Modes without a row, such as 1, leave the controls alone. The enable flag is passed
        // through, so one table serves both disabling and enabling.
        static constexpr ModeControls kTable[] = {
            {0, SwitchGroup::DwellFinishInterval},
            {2, SwitchGroup::DepthsDwellFinishInterval},
        };
        EnableForMode(pDlg, kTable, nMode, bEnable);
    }
};

TEST(Switcher, SwitchesTheGroupOfTheModeAndSkipsMissingControls)
{
    using S = CRecordingHost::Switched;
    CTwoModeSwitcher switcher;
    // The host lacks 3204 (rough depth of cut).
    const std::vector<int> ids = {3200, 3201, 3202, 3203, 3205, 3206, 3207, 3208, 3210};

    // Mode 0 picks the first row, which reaches 3210 and then 3207. Controls of the host outside
    // that group, such as 3200, must not be touched.
    CRecordingHost normal(ids);
    switcher.Switch(&normal, 0, false);
    EXPECT_EQ(normal.switched, (std::vector<S>{{3210, false}, {3207, false}}));

    // The group of mode 2 adds the depths of cut. With 3204 absent the switcher carries on to 3205
    // and 3207 instead of stopping.
    CRecordingHost chamfer(ids);
    switcher.Switch(&chamfer, 2, true);
    EXPECT_EQ(chamfer.switched, (std::vector<S>{{3210, true}, {3205, true}, {3207, true}}));

    // Three calls that must do nothing: a mode without a row, the base switcher that has no table,
    // and a null host.
    CRecordingHost other(ids);
    switcher.Switch(&other, 1, false);
    CAbstractSwitcher().Switch(&other, 0, false);
    switcher.Switch(nullptr, 0, false);
    EXPECT_TRUE(other.switched.empty());
}

// Admits straight tools thinner than the limit, as a corners-only pass needs.
class CThinStraightSelector : public CAbstractToolSelector
{
public:
    void Select(int, QStringList* pNames, const QStringList* pTypes, const QStringList* pValues, double dLimit) override
    {
        // Keep pairs each name with the type and value at the same index and removes the names the
        // predicate rejects. The comparison is strict, so a tool exactly as wide as the limit is
        // dropped.
        Keep(pNames, pTypes, pValues,
             [dLimit](const Candidate& c) { return c.type == ToolTypeText::Straight && c.diameter < dLimit; });
    }
};

TEST(ToolSelector, KeepsAdmittedNamesInOrderAndDropsUnreadableOnes)
{
    const QStringList types = {"1", "1", "2", "1", "1", "3", "1"};
    const QStringList values = {"4.00", "6.00", "1.00", "x", "0.00", "2.00", "5.99"};
    // The last name has no type or diameter at its index.
    QStringList names = {"flat4", "flat6", "v60", "bad", "zero", "drill2", "flat5.99", "orphan"};

    // With a limit of 6.0, flat4 and flat5.99 pass and flat6 fails the strict comparison. The
    // types 2 and 3 rule out v60 and drill2, "x" cannot be read as a diameter, and orphan has
    // index 7 in lists of seven. A diameter of 0.00 is readable, so zero stays.
    CThinStraightSelector().Select(1, &names, &types, &values, 6.0);

    EXPECT_EQ(names, (QStringList{"flat4", "zero", "flat5.99"}));
    // Only the names are filtered. The type list keeps its length, so after a selection the
    // indices of the two lists no longer match.
    EXPECT_EQ(types.size(), 7);

    QStringList all = {"a", "b"};
    // The base selector filters nothing and leaves the names as they were.
    CAbstractToolSelector().Select(0, &all, &types, &values, 6.0);
    EXPECT_EQ(all, (QStringList{"a", "b"}));
}

// A record that answers its checks with fixed ids and notes what it was asked.
class CSpyRecord : public CAbstractParamManager
{
public:
    // Stores the tool fields as they stand at the moment of the call, which lets a test see which
    // of them had already been updated.
    void Prepare() override { prepared.push_back({m_dToolRadius, m_dToolEffectLength, m_dToolAngle}); }
    // The two checks return different ids and messages, so a factory that mixed them up would be
    // noticed.
    int Validate(QString& strMessage) override
    {
        strMessage = QStringLiteral("shape");
        return 4010;
    }
    int CheckTool(int nToolType, double dToolDiameter, double dToolEffectLength, QString& strMessage) override
    {
        // A CVector serves here as a holder for three numbers, because it can be compared in one
        // step.
        checkedTool = {static_cast<double>(nToolType), dToolDiameter, dToolEffectLength};
        strMessage = QStringLiteral("tool");
        return 4002;
    }
    bool ConfirmDepth(double dToolAngle) override
    {
        confirmedAngle = dToolAngle;
        return true;
    }

    std::vector<CVector> prepared; // radius, effective length, angle at Prepare
    CVector checkedTool;
    double confirmedAngle = 0.0;
};

// Chamfers the edge of the record's rectangle with a V tool; it can stop after a given number of
// outlines, as a failed outline would.
class CRectangleChamferGenerator : public CAbstractPathGenerator
{
public:
    bool Execute(CAbstractParamManager* pParam, CAbstractPostProcessor* pPost) override
    {
        // Counts attempts, including those that fail later, so a count of zero proves that the
        // output was refused before the generator ran. The outline counter restarts for each job.
        ++executions;
        outlines = 0;
        return ChamferWithVTool(pParam, pPost, true);
    }
    bool MakeOutline(CAbstractParamManager* pParam, double dOffset, bool) override
    {
        // Outlines are counted only while a failure is requested. With failAtOutline at 2 the
        // first outline succeeds and the second fails, as would later ones in the same job; at 1
        // nothing is outlined at all.
        if (failAtOutline != 0 && ++outlines >= failAtOutline)
            return false;
        // The rectangle is grown in a copy, so the record keeps its size for the next outline. An
        // offset of 1 turns (0,0)-(20,10) into (-1,-1)-(21,11), which assumes that start is the
        // lower left corner.
        CAbstractParamManager grown;
        grown.Copy(*pParam);
        grown.m_vStart = pParam->m_vStart - CVector(dOffset, dOffset);
        grown.m_vEnd = pParam->m_vEnd + CVector(dOffset, dOffset);
        m_nOutlineCount = 1;
        return MakeRectangle(m_aOutline[0], grown);
    }

    int executions = 0;
    int outlines = 0;
    int failAtOutline = 0;
};

class CSpySwitcher : public CAbstractSwitcher
{
public:
    void Switch(IControlHost* pDlg, int nMode, bool bEnable) override { calls.push_back({pDlg, nMode, bEnable}); }
    struct Call
    {
        IControlHost* host;
        int mode;
        bool enable;
    };
    std::vector<Call> calls;
};

class CSpySelector : public CAbstractToolSelector
{
public:
    void Select(int nMode, QStringList* pNames, const QStringList*, const QStringList*, double dLimit) override
    {
        // Keeps the address of the name list rather than its content, so a test can check that the
        // caller's own list arrived and not a copy.
        calls.push_back({nMode, pNames, dLimit});
    }
    struct Call
    {
        int mode;
        QStringList* names;
        double limit;
    };
    std::vector<Call> calls;
};

// A shape made of the spies above; its mode is whatever the test sets.
class CTestFactory : public CMillingFactory
{
public:
    // The accessors dereference the role pointers and so need Initialize to have run. The casts
    // hold because the Create methods below make exactly these types.
    CSpyRecord& Record() { return static_cast<CSpyRecord&>(*m_pParamManager); }
    CRectangleChamferGenerator& Generator() { return static_cast<CRectangleChamferGenerator&>(*m_pPathGenerator); }
    CAbstractViewer& Viewer() { return *m_pViewer; }
    CSpySwitcher& Switcher() { return static_cast<CSpySwitcher&>(*m_pSwitcher); }
    CSpySelector& Selector() { return static_cast<CSpySelector&>(*m_pToolSelector); }

    QStringList created;
    QStringList viewerLog;
    int mode = 0;

protected:
    std::unique_ptr<CAbstractPostProcessor> CreatePostProcessor() override
    {
        // Each Create method notes its role here, which makes the order of creation visible.
        created << "writer";
        // The writer is a real one, not a spy, because the output tests compare the bytes it
        // produces.
        return std::make_unique<CChamferPostProcessor>();
    }
    std::unique_ptr<CAbstractPathGenerator> CreatePathGenerator() override
    {
        created << "generator";
        return std::make_unique<CRectangleChamferGenerator>();
    }
    std::unique_ptr<CAbstractParamManager> CreateParamManager() override
    {
        created << "record";
        return std::make_unique<CSpyRecord>();
    }
    std::unique_ptr<CAbstractViewer> CreateViewer() override
    {
        created << "viewer";
        return std::make_unique<CRecordingViewer>(&viewerLog);
    }
    std::unique_ptr<CAbstractSwitcher> CreateSwitcher() override
    {
        created << "switcher";
        return std::make_unique<CSpySwitcher>();
    }
    std::unique_ptr<CAbstractToolSelector> CreateToolSelector() override
    {
        created << "selector";
        return std::make_unique<CSpySelector>();
    }
    // Asked through a virtual call, so a test can change the mode between two steps.
    int OperationMode() const override { return mode; }
};

// Counts how often a shape's one factory was set up.
class CCountingFactory : public CMillingFactory
{
public:
    static CCountingFactory* GetInstance() { return SingleInstance<CCountingFactory>(); }
    static inline int initializations = 0;

protected:
    std::unique_ptr<CAbstractPostProcessor> CreatePostProcessor() override
    {
        // Initialize asks for the writer once, so counting here counts the initializations. The
        // counter is static and, like the single instance, lasts for the whole run.
        ++initializations;
        return std::make_unique<CChamferPostProcessor>();
    }
};

TEST(MillingFactory, GetInstanceMakesOneFactoryAndInitializesItOnce)
{
    CCountingFactory* first = CCountingFactory::GetInstance();
    CCountingFactory* second = CCountingFactory::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(CCountingFactory::initializations, 1);
}

TEST(MillingFactory, InitializeCreatesTheRolesInOrder)
{
    CTestFactory factory;
    // Constructing the factory creates no role. A virtual call from a base constructor would not
    // reach the overrides, so the roles have to wait for Initialize.
    EXPECT_TRUE(factory.created.isEmpty());
    factory.Initialize();
    EXPECT_EQ(factory.created, (QStringList{"writer", "generator", "record", "viewer", "switcher", "selector"}));
}

TEST(MillingFactory, BaseHasNoRolesAndWritesNoJob)
{
    // Without roles each step must still be callable and do nothing. The page is not even read,
    // which its empty log shows, and the queries answer false or null.
    CMillingFactory factory;
    factory.Initialize();
    CFakeMillingPage page(Sentinels());
    factory.GetParamFromPage(&page);
    factory.SetViewerFromPage(&page);
    factory.SetToolInfo(3, 10, 45);
    CRecordingHost host({3210});
    factory.SwitchControls(&host, false, 3);
    QStringList names = {"a"};
    factory.SelectTools(&names, &names, &names, 6);
    EXPECT_FALSE(factory.ConfirmDepth(45));
    EXPECT_EQ(factory.CreateCalcMillParam(), nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Output.prn"));
    // With no writer or generator the output is refused before the target is created, so no empty
    // file appears.
    EXPECT_FALSE(factory.Output(true, QString(), path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(page.log->isEmpty());
    EXPECT_TRUE(host.switched.empty());
    EXPECT_EQ(names, QStringList{"a"});
}

TEST(MillingFactory, ForwardsTheStepsOfACutToTheRecord)
{
    CTestFactory factory;
    factory.Initialize();
    CSpyRecord& rec = factory.Record();
    CFakeMillingPage page(Sentinels());

    factory.GetParamFromPage(&page);
    EXPECT_EQ(rec.m_vEnd, page.v.end);
    factory.SetMachineInfo(3600, 1800, 6);
    // Three different numbers compared as one vector reveal a swap between the XY limit, the Z
    // limit and the shank diameter.
    EXPECT_EQ(CVector(rec.m_dMaxXYSpeed, rec.m_dMaxZSpeed, rec.m_dShankDiameter), CVector(3600, 1800, 6));

    QString message;
    EXPECT_EQ(factory.Validate(message), 4010);
    EXPECT_EQ(message, QStringLiteral("shape"));
    // CheckTool takes the diameter, here 6, whereas SetToolInfo further down takes the radius, 3.
    EXPECT_EQ(factory.CheckTool(2, 6, 12, message), 4002);
    EXPECT_EQ(message, QStringLiteral("tool"));
    EXPECT_EQ(rec.checkedTool, CVector(2, 6, 12));
    EXPECT_TRUE(factory.ConfirmDepth(30));
    EXPECT_EQ(rec.confirmedAngle, 30.0);

    tagMILLPARAM mp;
    mp.Rough = {8000, 600, 300, 0.5, 0.8, 0.2, 0};
    factory.SetMillParam(mp);
    EXPECT_EQ(rec.m_nRoughSpindle, 8000);
    EXPECT_EQ(rec.m_dRoughZPitch, 0.8);

    // The record adjusts to the radius before it learns the new length and angle.
    rec.m_dToolEffectLength = 7;
    // Old values of 7 and 20 are put in place so that Prepare can be seen to run with the new
    // radius 3 but before 10 and 45 are stored.
    rec.m_dToolAngle = 20;
    factory.SetToolInfo(3, 10, 45);
    EXPECT_EQ(rec.prepared, (std::vector<CVector>{{3, 7, 20}}));
    EXPECT_EQ(CVector(rec.m_dToolRadius, rec.m_dToolEffectLength, rec.m_dToolAngle), CVector(3, 10, 45));

    factory.SetStockerNo(2);
    factory.SetOrigin({1, 2, 3});
    EXPECT_EQ(rec.m_nStockerNo, 2);
    EXPECT_EQ(rec.m_vOrigin, CVector(1, 2, 3));
}

TEST(MillingFactory, SwitcherAndToolSelectorGetTheShapesMode)
{
    CTestFactory factory;
    factory.Initialize();
    CRecordingHost host({});
    QStringList names = {"a"}, types = {"1"}, values = {"2.00"};

    // The mode is asked for at each call and not kept from Initialize: the first pair of calls
    // sees 0 and the second sees 3. The limits 6 and 4 tell the two selections apart.
    factory.SwitchControls(&host, false, 1.5);
    factory.SelectTools(&names, &types, &values, 6);
    factory.mode = 3;
    factory.SwitchControls(&host, true, 1.5);
    factory.SelectTools(&names, &types, &values, 4);

    const auto& switches = factory.Switcher().calls;
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[0].host, &host);
    EXPECT_EQ(switches[0].mode, 0);
    EXPECT_FALSE(switches[0].enable);
    EXPECT_EQ(switches[1].mode, 3);
    EXPECT_TRUE(switches[1].enable);
    const auto& selections = factory.Selector().calls;
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[0].names, &names);
    EXPECT_EQ(selections[0].mode, 0);
    EXPECT_EQ(selections[0].limit, 6.0);
    EXPECT_EQ(selections[1].mode, 3);
    EXPECT_EQ(selections[1].limit, 4.0);
}

TEST(MillingFactory, PreviewGoesToTheViewer)
{
    // The fonts used by the canvas need a running GUI application in Qt.
    EnsureGuiApplication();
    CTestFactory factory;
    factory.Initialize();
    CFakeMillingPage page(Sentinels());
    // Page and viewer share one log here, as in the PushToViewer test.
    page.log = &factory.viewerLog;

    factory.SetViewerFromPage(&page);
    EXPECT_TRUE(factory.viewerLog.contains(QStringLiteral("SetGrooveWidth 18.5")));

    factory.SetViewerBitmap(1703);
    EXPECT_EQ(factory.Viewer().m_nBitmapID, 1703u);

    CRecordingCanvas canvas;
    // DrawLabels sets a 9 point font and a transparent background for the labels and must give the
    // canvas its earlier font back, or later drawing would inherit it.
    const QFont before = canvas.font;
    factory.DrawPreview(canvas, QRect(10, 20, 50, 40));
    factory.DrawLabels(canvas);
    ASSERT_FALSE(canvas.fills.empty());
    EXPECT_EQ(canvas.fills[0].rect, QRect(10, 20, 50, 40));
    ASSERT_EQ(canvas.texts.size(), 1u);
    EXPECT_EQ(canvas.texts[0].text, QStringLiteral("label"));
    EXPECT_EQ(canvas.texts[0].font.pointSize(), 9);
    EXPECT_EQ(canvas.texts[0].mode, Qt::TransparentMode);
    EXPECT_EQ(canvas.font, before);
}

// A 20 x 10 rectangle whose edge is chamfered 1 mm wide.
CFakeMillingPage::Values ChamferPage()
{
    CFakeMillingPage::Values v;
    v.shapeType = ShapeType::Rectangle;
    v.start = {0, 0};
    v.end = {20, 10};
    v.toolUpHeight = 2;
    v.chamferEdge = true;
    v.chamferWidth = 1;
    return v;
}

// Spindle speeds, feeds, path intervals and depths of cut are above zero in both passes, which
// Output requires. The zeros at the end of each list are accepted.
tagMILLPARAM UsableConditions()
{
    tagMILLPARAM mp;
    mp.Rough = {8000, 600, 300, 0.5, 0.8, 0.2, 0};
    mp.Finish = {9000, 400, 200, 0.3, 0.4, 0, 0};
    return mp;
}

// Takes a cut through the factory as the dialogs do, up to the output.
void PrepareCut(CTestFactory& factory)
{
    factory.Initialize();
    CFakeMillingPage page(ChamferPage());
    factory.GetParamFromPage(&page);
    factory.SetMachineInfo(3600, 1800, 6);
    factory.SetMillParam(UsableConditions());
    factory.SetToolInfo(3, 10, 45);
    factory.SetStockerNo(1);
    factory.SetOrigin({});
}

// The job the factory's generator writes for its record, straight into memory.
QByteArray ReferenceJob(CTestFactory& factory)
{
    // Declared before the writer, whose stream points to it, so that it is destroyed after the
    // stream.
    QByteArray bytes;
    CChamferPostProcessor writer;
    writer.AttachStream(std::make_unique<CMemoryStream>(&bytes));
    // A separate generator keeps this run out of the factory's execution count and free of any
    // failure a test has requested.
    CRectangleChamferGenerator generator;
    EXPECT_TRUE(generator.Execute(&factory.Record(), &writer));
    return bytes;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened distinct from one that is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class OutputTest : public testing::Test
{
protected:
    QString Target() const { return dir.filePath(QStringLiteral("Output.prn")); }

    QTemporaryDir dir;
    CTestFactory factory;
};

TEST_F(OutputTest, WritesTheWholeJobToAFile)
{
    PrepareCut(factory);
    const QByteArray reference = ReferenceJob(factory);
    ASSERT_TRUE(CJobTrace(reference).Valid());
    // Guards against a comparison of two nearly empty jobs, which would pass without proving
    // anything.
    ASSERT_GT(reference.count('\n'), 10);

    EXPECT_TRUE(factory.Output(true, QString(), Target()));

    // A job written to a file ends its lines with CR LF, while the writer itself produces LF. The
    // queue test below compares without this step because the queue receives plain LF.
    QByteArray crlf = reference;
    crlf.replace("\n", "\r\n");
    EXPECT_EQ(ReadAll(Target()), crlf);
    EXPECT_EQ(factory.Generator().executions, 1);
}

TEST_F(OutputTest, TargetThatDoesNotOpenRunsNoJob)
{
    PrepareCut(factory);
    const QString missing = dir.filePath(QStringLiteral("missing/Output.prn"));
    EXPECT_FALSE(factory.Output(true, QString(), missing));
    EXPECT_FALSE(factory.Output(true, QString(), QString()));
    // The target is opened before the generator starts, so a path that cannot be opened costs no
    // run. The missing directory is not created either.
    EXPECT_EQ(factory.Generator().executions, 0);
    EXPECT_FALSE(QFile::exists(missing));
}

// A job that fails, before writing anything or part-way, leaves no file behind, and a file it was to
// replace stays as it was.
TEST_F(OutputTest, JobCutShortOrNotTakenIsReportedAndLeavesNoFile)
{
    PrepareCut(factory);
    // Failing at outline 1 stops the job before it has a shape to cut, and failing at 2 stops it
    // part-way.
    for (const int failAt : {1, 2}) {
        factory.Generator().failAtOutline = failAt;
        EXPECT_FALSE(factory.Output(true, QString(), Target())) << failAt;
        EXPECT_FALSE(QFile::exists(Target())) << failAt;
    }
    {
        // The inner scope closes the file, so its bytes are on disk before the output tries to
        // replace it.
        QFile earlier(Target());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier job\r\n");
    }
    // The generator still fails at outline 2, left from the last turn of the loop, so the earlier
    // job must survive.
    EXPECT_FALSE(factory.Output(true, QString(), Target()));
    EXPECT_EQ(ReadAll(Target()), QByteArray("earlier job\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Output.prn")}) << "nothing beside it";

    factory.Generator().failAtOutline = 0;
    // /dev/full takes the file open and refuses every byte, as a full disk does.
    EXPECT_FALSE(factory.Output(true, QString(), QStringLiteral("/dev/full")));
    // Two runs in the loop, one over the earlier file and one into /dev/full make four. The last
    // shows that the generator ran in full and the failure came from writing.
    EXPECT_EQ(factory.Generator().executions, 4);
}

TEST_F(OutputTest, UnusableConditionsAreRefusedBeforeAnythingIsOpened)
{
    // Comparisons with NaN are false, so a test for "zero or less" would let it through. A value
    // has to be shown to be above zero.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* name;
        std::function<void(CAbstractParamManager&)> spoil;
    } cases[] = {
        {"rough spindle 0", [](CAbstractParamManager& p) { p.m_nRoughSpindle = 0; }},
        {"finish spindle negative", [](CAbstractParamManager& p) { p.m_nFinishSpindle = -9000; }},
        {"rough XY feed 0", [](CAbstractParamManager& p) { p.m_dRoughXYSpeed = 0; }},
        {"rough Z feed negative", [](CAbstractParamManager& p) { p.m_dRoughZSpeed = -300; }},
        {"finish XY feed 0", [](CAbstractParamManager& p) { p.m_dFinishXYSpeed = 0; }},
        {"finish Z feed 0", [](CAbstractParamManager& p) { p.m_dFinishZSpeed = 0; }},
        {"rough path interval 0", [](CAbstractParamManager& p) { p.m_dRoughXYPitch = 0; }},
        {"finish path interval NaN", [nan](CAbstractParamManager& p) { p.m_dFinishXYPitch = nan; }},
        {"rough depth of cut 0", [](CAbstractParamManager& p) { p.m_dRoughZPitch = 0; }},
        {"finish depth of cut negative", [](CAbstractParamManager& p) { p.m_dFinishZPitch = -0.4; }},
        {"all zero, as a failed calculation leaves them",
         [](CAbstractParamManager& p) { p.SetMillParam(tagMILLPARAM{}); }},
    };
    for (const auto& c : cases) {
        // A new factory per case keeps one spoiled value from carrying over into the next, so each
        // refusal has a single cause.
        CTestFactory f;
        PrepareCut(f);
        c.spoil(f.Record());
        EXPECT_FALSE(f.Output(true, QString(), Target())) << c.name;
        EXPECT_EQ(f.Generator().executions, 0) << c.name;
        EXPECT_FALSE(QFile::exists(Target())) << c.name;
    }
}

TEST(OutputToQueue, WholeJobFromAPageArrivesIntactAtTheMachineQueue)
{
    CPrivateScheduler scheduler;
    ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Halvo1"), CPrivateScheduler::ShippedPpd(QStringLiteral("halvo"))))
        << scheduler.Error().toStdString();
    CTestFactory factory;
    PrepareCut(factory);

    // An unknown queue is refused before the generator runs and uses up no job number, so the next
    // output is job 1.
    EXPECT_FALSE(factory.Output(false, QStringLiteral("NoSuchQueue"), QString()));
    EXPECT_EQ(factory.Generator().executions, 0);
    ASSERT_TRUE(factory.Output(false, QStringLiteral("Halvo1"), QString()));

    QByteArray spooled;
    ASSERT_TRUE(scheduler.WaitForJob(1, &spooled));
    // The spooled bytes match the writer's output exactly. The reference is made after the run,
    // which also shows that a run leaves the record fit to produce the same job again.
    EXPECT_EQ(spooled, ReferenceJob(factory));
    const CJobTrace job(spooled);
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    // The 45-degree tip runs 1 mm past the 1 mm chamfer, so it goes 2 mm deep at most.
    EXPECT_TRUE(CheckFloor(job, -2.0));
    // Calling front on an empty list is undefined, so the test stops here if no stocker was
    // written. The 1 comes from PrepareCut.
    ASSERT_FALSE(job.Stockers().empty());
    EXPECT_EQ(job.Stockers().front(), 1);

    // A job that fails part-way is withdrawn: the machine never runs it. Jobs of one queue run in
    // order, so once the next one arrived the failed one would have too.
    factory.Generator().failAtOutline = 2;
    EXPECT_FALSE(factory.Output(false, QStringLiteral("Halvo1"), QString()));
    // The failure setting persists between jobs and has to be cleared before the next one.
    factory.Generator().failAtOutline = 0;
    ASSERT_TRUE(factory.Output(false, QStringLiteral("Halvo1"), QString()));
    // The withdrawn job has taken number 2, so the good one that follows is 3.
    ASSERT_TRUE(scheduler.WaitForJob(3, &spooled));
    // A wait of zero is enough, because job 3 has already arrived and job 2 would have come before
    // it. The state check then confirms that it was cancelled and is not merely pending.
    EXPECT_FALSE(scheduler.WaitForJob(2, &spooled, nullptr, 0));
    EXPECT_EQ(scheduler.JobState(2), IPP_JSTATE_CANCELED);
}

} // namespace
