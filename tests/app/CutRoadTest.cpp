#include "app/pages/PocketPage.h"
#include "app/shell/FenwaApp.h"
#include "common/MessageIds.h"
#include "tests/app/CutFixture.h"
#include "tests/app/PageFixture.h"
#include "tests/support/JobChecker.h"

#include <QAction>
#include <QRegularExpression>

#include <cups/ipp.h>

namespace {

// Cut from the main window, as the user goes: a pocket on the first page, Cut, the cut dialog.
class CutRoadTest : public CutDialogTest
{
protected:
    // Enters a 40 x 30 pocket, 2 deep, presses Cut and runs act on the cut dialog when it shows;
    // what act leaves open is cancelled. Whether the dialog showed.
    static bool CutPocket(CFenwaDlg& main, const std::function<void(Dlg&)>& act, bool chamferEdge = false)
    {
        auto* pocket = PageTest::ShowPage<CPocketPage>(main, PageTest::Pocket);
        if (chamferEdge && !pocket->GetDlgItemAs<QAbstractButton>(CPocketPage::IDC_CHAMFER_EDGE)->isChecked())
            PageTest::Click(pocket, CPocketPage::IDC_CHAMFER_EDGE);
        PageTest::SetValues(pocket, {{CPocketPage::IDC_LOWER_LEFT_X, 10},
                                     {CPocketPage::IDC_LOWER_LEFT_Y, 10},
                                     {CPocketPage::IDC_UPPER_RIGHT_X, 50},
                                     {CPocketPage::IDC_UPPER_RIGHT_Y, 40},
                                     {CPocketPage::IDC_DEPTH, 2},
                                     {CPocketPage::IDC_TOOL_UP_HEIGHT, 2},
                                     {CPocketPage::IDC_CHAMFER_WIDTH, 1}});
        const TWhenShown<Dlg> cutting([&](Dlg& dialog) {
            dialog.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            act(dialog);
            if (!dialog.IsEnded())
                dialog.EndDialog(Dlg::IDCANCEL);
        });
        QTest::mouseClick(main.GetDlgItem(CFenwaDlg::IDC_CUT), Qt::LeftButton);
        return cutting.Happened();
    }

    // The fake control library of the bound Halvo or Vesko machine.
    static FakeControlState* MachineState()
    {
        const auto* binding =
            dynamic_cast<CControlLibraryBinding*>(CRemoteControlDLLMap::GetInstance()->GetCurrentBinding());
        return binding ? LoadedFakeState(binding->LibraryPath()) : nullptr;
    }

    // Lets the scheduler say whether job 1 arrived, waiting a little.
    bool JobArrived() const { return scheduler.WaitForJob(1, nullptr, nullptr, 1000); }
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
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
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

TEST_F(CutRoadTest, OnAMachineWritingToAFileTheCutAsksForTheFileAndNeverTheDepth)
{
    CLanguageBundleGuard bundle;
    // As the demo print system has it: the real Tobrin library, which would fail to read (4038).
    UseMachine(QStringLiteral("Demo-Tobrin"), DEVICE_NAME_TOBRIN, QStringLiteral("file:///dev/null"));
    files.answer = dir.filePath(QStringLiteral("chamfer.prn"));
    PageTest::WithMainWindow([&](CFenwaDlg& main) {
        EXPECT_TRUE(CutPocket(main, [&](Dlg& dialog) { Click(dialog, Dlg::IDOK); }, true));
    });
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(depths.asked.empty());
    ASSERT_EQ(files.requests.size(), 1u);
    QByteArray job;
    ASSERT_TRUE(ReadJobFile(files.answer, job));
    const CJobTrace trace(job);
    ASSERT_TRUE(trace.Valid());
    EXPECT_TRUE(CheckFrame(trace));
    EXPECT_FALSE(JobArrived());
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
