#include "app/pages/HolePage.h"
#include "app/pages/LinePage.h"
#include "app/pages/PocketPage.h"
#include "app/shell/FenwaApp.h"
#include "common/MessageIds.h"
#include "tests/app/CutFixture.h"
#include "tests/app/PageFixture.h"
#include "tests/support/JobChecker.h"

#include <QAction>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include <cups/ipp.h>

namespace {

// Cut from the main window, as the user goes: a pocket on the first page, Cut, the cut dialog.
class CutRoadTest : public CutDialogTest
{
protected:
    // Shows page index, lets enter fill it, presses Cut and runs act on the cut dialog when it shows;
    // what act leaves open is cancelled. Whether the dialog showed.
    static bool CutOnPage(CFenwaDlg& main, int index, const std::function<void(CShapePage*)>& enter,
                          const std::function<void(Dlg&)>& act)
    {
        enter(PageTest::ShowPage<CShapePage>(main, index));
        const TWhenShown<Dlg> cutting([&](Dlg& dialog) {
            dialog.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog, STATE_WAIT_MS));
            act(dialog);
            if (!dialog.IsEnded())
                dialog.EndDialog(Dlg::IDCANCEL);
        });
        QTest::mouseClick(main.GetDlgItem(CFenwaDlg::IDC_CUT), Qt::LeftButton);
        return cutting.Happened();
    }

    // Cuts a 40 x 30 pocket, 2 deep, with act on the cut dialog.
    static bool CutPocket(CFenwaDlg& main, const std::function<void(Dlg&)>& act, bool chamferEdge = false)
    {
        return CutOnPage(main, PageTest::Pocket, [chamferEdge](CShapePage* pocket) {
            if (chamferEdge && !pocket->GetDlgItemAs<QAbstractButton>(CPocketPage::IDC_CHAMFER_EDGE)->isChecked())
                PageTest::Click(pocket, CPocketPage::IDC_CHAMFER_EDGE);
            PageTest::SetValues(pocket, {{CPocketPage::IDC_LOWER_LEFT_X, 10},
                                         {CPocketPage::IDC_LOWER_LEFT_Y, 10},
                                         {CPocketPage::IDC_UPPER_RIGHT_X, 50},
                                         {CPocketPage::IDC_UPPER_RIGHT_Y, 40},
                                         {CPocketPage::IDC_DEPTH, 2},
                                         {CPocketPage::IDC_TOOL_UP_HEIGHT, 2},
                                         {CPocketPage::IDC_CHAMFER_WIDTH, 1}});
        }, act);
    }

    // The pocket 30 x 20 from (10, 10), 1 deep, its edge to be chamfered 0.5 wide without a corner
    // radius: a V tool's tip runs 1 mm inside the wall.
    static void EnterChamferedPocket(CShapePage* pocket)
    {
        PageTest::Click(pocket, CPocketPage::IDC_CHAMFER_EDGE);
        PageTest::SetValues(pocket, {{CPocketPage::IDC_LOWER_LEFT_X, 10}, {CPocketPage::IDC_LOWER_LEFT_Y, 10},
                                     {CPocketPage::IDC_UPPER_RIGHT_X, 40}, {CPocketPage::IDC_UPPER_RIGHT_Y, 30},
                                     {CPocketPage::IDC_DEPTH, 1}, {CPocketPage::IDC_TOOL_UP_HEIGHT, 2},
                                     {CPocketPage::IDC_CHAMFER_WIDTH, 0.5}, {CPocketPage::IDC_CORNER_R, 0}});
    }

    // The fake control library of the bound Halvo or Vesko machine.
    static FakeControlState* MachineState()
    {
        const auto* binding =
            dynamic_cast<CControlLibraryBinding*>(CRemoteControlDLLMap::GetInstance()->GetCurrentBinding());
        return binding ? LoadedFakeState(binding->LibraryPath()) : nullptr;
    }

    // Whether job 1 reached the machine: the scheduler knows once it has no such job or is done
    // with it, and a job it completed was captured whole.
    bool JobArrived() const
    {
        int state = 0;
        EXPECT_TRUE(WaitUntil([&] {
            state = scheduler.JobState(1);
            return state != IPP_JSTATE_PENDING && state != IPP_JSTATE_PROCESSING;
        })) << "job 1 stays in state " << state;
        return state == IPP_JSTATE_COMPLETED && scheduler.WaitForJob(1, nullptr);
    }
};

// Where the job's tool first goes, in 0.01 mm: the opening traverse of a job that starts away from it.
QPoint FirstTraverse(const QStringList& lines)
{
    static const QRegularExpression traverse(QStringLiteral("!ZEX(-?\\d+)Y(-?\\d+);"));
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = traverse.match(line);
        if (m.hasMatch())
            return QPoint(m.captured(1).toInt(), m.captured(2).toInt());
    }
    return QPoint(-1, -1);
}

TEST_F(CutRoadTest, FromStartUpAPocketGoesToAFileAndToTheMachineStartingWhereTheToolStands)
{
    AddQueue(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
    StoreSetting(KEY_SELECT_DEVICE, QStringLiteral("Halvo"));
    files.answer = dir.filePath(QStringLiteral("Output.prn"));
    QByteArray fileJob;
    QString machineTitle = QStringLiteral("unset");
    QByteArray machineJob;
    const auto road = [&](CFenwaDlg& main) {
        main.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main, STATE_WAIT_MS));
        // To a file: it starts at (0, 0, 0), the machine is not asked.
        EXPECT_TRUE(CutPocket(main, [&](Dlg& dialog) {
            Click(dialog, Dlg::IDC_TO_FILE);
            Click(dialog, Dlg::IDOK);
        }));
        ASSERT_TRUE(ReadJobFile(files.answer, fileJob));
        FakeControlState* machine = MachineState();
        ASSERT_NE(machine, nullptr);
        EXPECT_EQ(machine->currentReads, 0);

        // The machine's tool stands over the job's first point (micrometres from its origin).
        const QPoint start = FirstTraverse(CJobTrace(fileJob).Lines());
        machine->current[0] = start.x() * 10 + 1000;
        machine->current[1] = start.y() * 10 + 2000;
        machine->current[2] = 7000;
        machine->origin[0] = 1000;
        machine->origin[1] = 2000;
        EXPECT_TRUE(CutPocket(main, [&](Dlg& dialog) { Click(dialog, Dlg::IDOK); }));
        EXPECT_EQ(machine->currentReads, 1);
        ASSERT_TRUE(scheduler.WaitForJob(1, &machineJob, &machineTitle));
    };
    const TWhenShown<CFenwaDlg> whenMain([&](CFenwaDlg& main) {
        road(main);
        main.close();
    });
    CFenwaApp app;
    app.m_nSplashDelay = 0;
    EXPECT_EQ(app.Run(), 0);
    ASSERT_TRUE(whenMain.Happened());
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(files.requests.size(), 1u);

    const CJobTrace toFile(fileJob);
    ASSERT_TRUE(toFile.Valid());
    EXPECT_TRUE(CheckFrame(toFile));
    EXPECT_TRUE(CheckFloor(toFile, -2.0));
    EXPECT_TRUE(CheckInside(toFile, InBox(10, 10, 50, 40), 0.0));
    ASSERT_FALSE(toFile.Stockers().empty());
    EXPECT_EQ(toFile.Stockers().front(), 1);

    // The machine's job is titled with the empty text and starts from where the tool stands: no
    // traverse to the first point, the rest as in the file.
    EXPECT_EQ(machineTitle, QString());
    const CJobTrace toMachine(machineJob);
    ASSERT_TRUE(toMachine.Valid());
    EXPECT_TRUE(CheckFrame(toMachine));
    const QStringList f = toFile.Lines();
    const QStringList m = toMachine.Lines();
    ASSERT_GE(f.size(), 7);
    ASSERT_EQ(m.size(), f.size() - 2) << f.mid(0, 8).join(QLatin1Char('|')).toStdString() << "\n"
                                       << m.mid(0, 8).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m.mid(0, 4), QStringList({f[0], f[2], f[4], QStringLiteral("^PA;") + f[5]}));
    EXPECT_EQ(m.mid(4), f.mid(6));

    // What the dialog chose is saved at the end.
    EXPECT_EQ(Stored(KEY_SELECT_TOOL).toString(), QStringLiteral("Flat 3.0mm"));
    EXPECT_EQ(Stored(KEY_STOCKER_NO).toInt(), 1);
}

TEST_F(CutRoadTest, OnAMachineWritingToAFileTheCutAsksForTheDepthThenTheFile)
{
    CLanguageBundleGuard bundle;
    // As the demo print system has it: the real Tobrin library, which would fail to read (4038).
    UseMachine(QStringLiteral("Demo-Tobrin"), DEVICE_NAME_TOBRIN, QStringLiteral("file:///dev/null"));
    files.answer = dir.filePath(QStringLiteral("chamfer.prn"));
    depths.answer = true;
    PageTest::WithMainWindow([&](CFenwaDlg& main) {
        EXPECT_TRUE(CutPocket(main, [&](Dlg& dialog) { Click(dialog, Dlg::IDOK); }, true));
    });
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(depths.asked.size(), 1u);
    ASSERT_EQ(files.requests.size(), 1u);
    QByteArray job;
    ASSERT_TRUE(ReadJobFile(files.answer, job));
    const CJobTrace trace(job);
    ASSERT_TRUE(trace.Valid());
    EXPECT_TRUE(CheckFrame(trace));
    EXPECT_FALSE(JobArrived());
}

// The deepest point of a job, in the frame it started in.
double DeepestZ(const CJobTrace& job)
{
    double deepest = CJobTrace::kMachineTopZ;
    for (const JobMove& move : job.Moves())
        deepest = std::min(deepest, move.to.z);
    return deepest;
}

// A V tool chamfering the edge of a pocket, a hole or a groove asks for the depth whatever the job's
// target, and the depth it names is where the job puts the tool's tip: the chamfer width and 1 mm
// in from the edge (at most to the middle of the opening), down the V's flank.
TEST_F(CutRoadTest, AVToolChamferingAnEdgeAsksForTheDepthWhateverTheTarget)
{
    CLanguageBundleGuard bundle;
    AddQueue(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
    AddQueue(QStringLiteral("Demo"), DEVICE_NAME_HALVO, QString(), QStringLiteral("file:///dev/null"));
    // A groove of the given width from (10, 20) to (40, 20), both edges to be chamfered 0.3 wide.
    const auto Groove = [](double width) {
        return [width](CShapePage* page) {
            PageTest::Click(page, CLinePage::IDC_GROOVE_CHAMFER);
            PageTest::SetValues(page, {{CLinePage::IDC_START_X, 10}, {CLinePage::IDC_START_Y, 20},
                                       {CLinePage::IDC_END_X, 40}, {CLinePage::IDC_END_Y, 20},
                                       {CLinePage::IDC_TOOL_UP_HEIGHT, 2}, {CLinePage::IDC_CHAMFER_WIDTH, 0.3},
                                       {CLinePage::IDC_GROOVE_WIDTH, width}});
        };
    };
    const struct
    {
        const char* name;
        int page;
        std::function<void(CShapePage*)> enter;
        const char* tool;
        double depth; // mm, below the work top
    } shapes[] = {
        // A V of 45 degrees each side: 0.5 + 1 deep.
        {"pocket", PageTest::Pocket, EnterChamferedPocket, "V-Cutter 90", 1.5},
        // A hole 10 across, a chamfer 0.8 wide, a V of 30 degrees each side: 1.8 / tan 30.
        {"hole", PageTest::Hole,
         [](CShapePage* page) {
             PageTest::Click(page, CHolePage::IDC_CHAMFER_EDGE);
             PageTest::SetValues(page, {{CHolePage::IDC_CENTRE_X, 25}, {CHolePage::IDC_CENTRE_Y, 20},
                                        {CHolePage::IDC_SIZE, 10}, {CHolePage::IDC_TOOL_UP_HEIGHT, 2},
                                        {CHolePage::IDC_CHAMFER_WIDTH, 0.8}});
         },
         "V-Cutter 60", 1.8 * std::sqrt(3.0)},
        // A groove 4 wide along the line, a chamfer 0.3 wide on each edge.
        {"groove", PageTest::Line, Groove(4), "V-Cutter 90", 1.3},
        // In a groove 1 wide the tip goes no further than the middle: 0.3 + 0.5 deep.
        {"narrow groove", PageTest::Line, Groove(1), "V-Cutter 90", 0.8},
    };
    enum Target { Machine, ChosenFile, FilePort };
    int machineJobs = 0;
    for (const Target target : {Machine, ChosenFile, FilePort}) {
        SCOPED_TRACE(target);
        LoadMachine(target == FilePort ? QStringLiteral("Demo") : QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
        for (const auto& shape : shapes) {
            SCOPED_TRACE(shape.name);
            depths.asked.clear();
            files.requests.clear();
            files.answer = dir.filePath(QStringLiteral("%1-%2.prn").arg(QString::fromLatin1(shape.name)).arg(target));
            PageTest::WithMainWindow([&](CFenwaDlg& main) {
                EXPECT_TRUE(CutOnPage(main, shape.page, shape.enter, [&](Dlg& dialog) {
                    Choose(dialog, Dlg::IDC_TOOL, QString::fromLatin1(shape.tool));
                    if (target == ChosenFile)
                        Click(dialog, Dlg::IDC_TO_FILE);
                    // Stop: the cut dialog stays, nothing else is asked.
                    depths.answer = false;
                    Click(dialog, Dlg::IDOK);
                    ASSERT_EQ(depths.asked.size(), 1u);
                    EXPECT_NEAR(depths.asked[0], shape.depth, 1e-9);
                    EXPECT_FALSE(dialog.IsEnded());
                    EXPECT_TRUE(files.requests.empty());
                    // Cut: the file is asked for where the job goes to one.
                    depths.answer = true;
                    Click(dialog, Dlg::IDOK);
                    EXPECT_EQ(depths.asked.size(), 2u);
                    EXPECT_TRUE(dialog.IsEnded());
                    EXPECT_EQ(files.requests.size(), target == Machine ? 0u : 1u);
                }));
            });
            EXPECT_TRUE(messages.messages.empty()) << messages.Ids().front();
            QByteArray job;
            if (target == Machine) {
                ASSERT_TRUE(scheduler.WaitForJob(++machineJobs, &job));
            } else {
                ASSERT_TRUE(ReadJobFile(files.answer, job));
            }
            const CJobTrace trace(job);
            ASSERT_TRUE(trace.Valid());
            EXPECT_NEAR(DeepestZ(trace), -shape.depth, 0.005);
        }
    }
}

// The pocket's chamfer as the file cuts it in the pocket 1 deep: a V-groove 0.5 below the floor all
// round, 1 mm inside the wall, which the depth question warns of.
TEST_F(CutRoadTest, AnEdgeChamferDeeperThanThePocketCutsItsFloor)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Demo"), DEVICE_NAME_HALVO, QStringLiteral("file:///dev/null"));
    files.answer = dir.filePath(QStringLiteral("Output.prn"));
    depths.answer = true;
    PageTest::WithMainWindow([&](CFenwaDlg& main) {
        EXPECT_TRUE(CutOnPage(main, PageTest::Pocket, EnterChamferedPocket, [](Dlg& dialog) {
            Choose(dialog, Dlg::IDC_TOOL, QStringLiteral("V-Cutter 90"));
            Click(dialog, Dlg::IDOK);
        }));
    });
    ASSERT_EQ(depths.asked.size(), 1u);
    EXPECT_NEAR(depths.asked[0], 1.5, 1e-9);
    QByteArray job;
    ASSERT_TRUE(ReadJobFile(files.answer, job));
    const CJobTrace trace(job);
    ASSERT_TRUE(trace.Valid());
    // The tip's deepest moves run 1 mm inside the wall.
    EXPECT_TRUE(CheckInside(trace, InBox(11, 11, 39, 29), -1.49));
    EXPECT_FALSE(CheckInside(trace, InBox(11.01, 11.01, 38.99, 28.99), -1.49));
    CMaterialModel stock(5, 5, 45, 35, 0.0);
    stock.Lower(10, 10, 40, 30, -1.0);
    stock.Cut(trace, ToolShape::V(3.0, 45.0));
    // The edge is chamfered 0.5 wide; along the wall's foot the tip has cut 0.5 below the floor.
    EXPECT_NEAR(stock.HeightAt(9.525, 20), -0.025, 0.03);
    EXPECT_NEAR(stock.HeightAt(25, 9.525), -0.025, 0.03);
    EXPECT_TRUE(stock.CheckHeights(InBox(10.975, 12, 11.025, 28), -1.5, 0.03));
    EXPECT_TRUE(stock.CheckHeights(InBox(38.975, 12, 39.025, 28), -1.5, 0.03));
    EXPECT_TRUE(stock.CheckHeights(InBox(12, 12, 38, 28), -1.0, 0.0001));
}

TEST_F(CutRoadTest, AMachineThatDoesNotAnswerStopsTheCutWith4038)
{
    CLanguageBundleGuard bundle;
    // The real Tobrin library, on a queue whose machine is not attached.
    UseMachine(QStringLiteral("Absent"), DEVICE_NAME_TOBRIN, QStringLiteral("usb://Mevorn/Absent?serial=NOT-ATTACHED-0001"));
    PageTest::WithMainWindow([&](CFenwaDlg& main) {
        EXPECT_TRUE(CutPocket(main, [&](Dlg& dialog) { Click(dialog, Dlg::IDOK); }));
    });
    EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::NoDeviceResponse});
    EXPECT_FALSE(JobArrived());
}

TEST_F(CutRoadTest, AJobTheQueueRefusesSays4007AndNothingOfItArrives)
{
    CLanguageBundleGuard bundle;
    scheduler.Stop();
    scheduler.SetRequestLimit(64 * 1024);
    ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
    UseMachine(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
    PageTest::WithMainWindow([&](CFenwaDlg& main) {
        EXPECT_TRUE(CutPocket(main, [&](Dlg& dialog) {
            // Fine steps make a job far longer than the queue takes.
            Type(dialog, Dlg::IDC_ROUGH_ZPITCH, QStringLiteral("0.1"));
            Type(dialog, Dlg::IDC_ROUGH_XYPITCH, QStringLiteral("0.1"));
            Click(dialog, Dlg::IDOK);
        }));
    });
    EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::JobNotWritten});
    EXPECT_FALSE(JobArrived());
    EXPECT_EQ(scheduler.JobState(1), IPP_JSTATE_CANCELED);
}

TEST_F(CutRoadTest, AFileThatCannotBeWrittenSays4007)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
    files.answer = dir.filePath(QStringLiteral("missing/Output.prn"));
    PageTest::WithMainWindow([&](CFenwaDlg& main) {
        EXPECT_TRUE(CutPocket(main, [&](Dlg& dialog) {
            Click(dialog, Dlg::IDC_TO_FILE);
            Click(dialog, Dlg::IDOK);
        }));
    });
    EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::JobNotWritten});
    EXPECT_FALSE(QFile::exists(files.answer));
}

TEST_F(CutRoadTest, ACancelledCutDialogEndsTheCut)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
    PageTest::WithMainWindow([&](CFenwaDlg& main) {
        EXPECT_TRUE(CutPocket(main, [&](Dlg& dialog) { Click(dialog, Dlg::IDCANCEL); }));
    });
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(MachineState()->currentReads, 0);
    EXPECT_FALSE(JobArrived());
}

} // namespace
