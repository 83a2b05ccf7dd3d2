/*
 * Tests the list of printers and the query for a single printer against a private scheduler, so
 * the results do not depend on the printers of the computer. The fixture adds four queues: A and B
 * share one driver, C has that driver's name with a suffix, and D has another driver. The suffix
 * lets the tests tell CollectPrintersByDriver, which compares whole names, from
 * FindPrinterByDriverPrefix, which compares beginnings. Each test makes its list once the
 * scheduler is in the state it needs.
 */
#include "libraries/PrinterList.h"
#include "tests/support/PrivateScheduler.h"

#include <gtest/gtest.h>

namespace {

const QString kHalvo = QStringLiteral("Mevorn Halvo");
const QString kTobrin = QStringLiteral("Mevorn Tobrin");

class PrinterListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
        const QString halvo = CPrivateScheduler::ShippedPpd(QStringLiteral("halvo"));
        // Added out of name order: the list sorts them.
        for (const auto& [name, ppd] : {std::pair{QStringLiteral("B"), halvo}, {QStringLiteral("A"), halvo},
                                        {QStringLiteral("C"), scheduler.PpdWithDriverName(kHalvo + " II")},
                                        {QStringLiteral("D"), CPrivateScheduler::ShippedPpd(QStringLiteral("tobrin"))}})
            ASSERT_TRUE(scheduler.AddQueue(name, ppd, QStringLiteral("comment ") + name)) << scheduler.Error().toStdString();
    }

    CPrivateScheduler scheduler;
};

// Names are compared with their case, and a failed lookup leaves the output alone: after "c" and
// the empty name it still holds the driver of C.
TEST_F(PrinterListTest, DriverNamesByExactPrinterName)
{
    const CPrinterList list;
    QString driver = QStringLiteral("untouched");
    EXPECT_TRUE(list.GetDriverName(QStringLiteral("C"), driver));
    EXPECT_EQ(driver, kHalvo + " II");
    EXPECT_FALSE(list.GetDriverName(QStringLiteral("c"), driver));
    EXPECT_FALSE(list.GetDriverName(QString(), driver));
    EXPECT_EQ(driver, kHalvo + " II");
    EXPECT_EQ(list.Printers().keys(), (QStringList{"A", "B", "C", "D"}));
}

TEST_F(PrinterListTest, CollectMatchesWholeNamesAndEmptyTakesAll)
{
    const CPrinterList list;
    const struct
    {
        QStringList names;
        int count;
        QStringList printers;
    } cases[] = {
        {{kHalvo}, 1, {"A", "B"}},                     // the suffixed driver is another model
        {{kTobrin, kHalvo}, 2, {"D", "A", "B"}},       // grouped by name, in the names' order
        {{kTobrin, kHalvo}, 1, {"D"}},                 // only the first count names
        {{kTobrin}, 5, {"D"}},                         // a count beyond the names stops at them
        {{QString()}, 1, {"A", "B", "C", "D"}},        // an empty name takes every printer
        {{QStringLiteral("Mevorn")}, 1, {}},           // no prefixes here
        {{kHalvo.toUpper()}, 1, {}},                   // case-sensitive
    };
    for (const auto& c : cases) {
        // The entry already there shows that matches are added at the end and what the caller had
        // is kept.
        QStringList printers{QStringLiteral("kept")};
        list.CollectPrintersByDriver(c.names, printers, c.count);
        EXPECT_EQ(printers, QStringList{QStringLiteral("kept")} + c.printers) << c.names.join(',').toStdString();
    }
}

// The order of the names goes before the order of the printers: in the second case Tobrin stands
// before Halvo, so D is found although A sorts first. Where one name fits several printers, as
// Halvo fits A, B and C, the first by name is given. In the fourth case the count of 1 stops at
// Vesko, which no queue has, and the output stays empty.
TEST_F(PrinterListTest, FindByPrefixTriesNamesInOrder)
{
    const CPrinterList list;
    const struct
    {
        QStringList names;
        int count;
        bool found;
        QString printer;
    } cases[] = {
        {{kHalvo + " II"}, 1, true, "C"},
        {{QStringLiteral("Mevorn Vesko"), kTobrin, kHalvo}, 3, true, "D"},
        {{QStringLiteral("Mevorn Vesko"), kHalvo}, 2, true, "A"},
        {{QStringLiteral("Mevorn Vesko"), kHalvo}, 1, false, ""},
        {{QStringLiteral("Mevorn")}, 1, true, "A"},
        {{QStringLiteral("mevorn")}, 1, false, ""},
    };
    for (const auto& c : cases) {
        QString printer;
        EXPECT_EQ(list.FindPrinterByDriverPrefix(c.names, printer, c.count), c.found) << c.names.join(',').toStdString();
        EXPECT_EQ(printer, c.printer) << c.names.join(',').toStdString();
    }
}

TEST_F(PrinterListTest, QueryShowsStateDriverPortAndComment)
{
    PrinterInfo info;
    ASSERT_TRUE(QueryPrinterInfo(QStringLiteral("D"), &info));
    EXPECT_EQ(info.printerName, QStringLiteral("D"));
    EXPECT_EQ(info.status, 0u);
    EXPECT_EQ(info.driverName, kTobrin);
    EXPECT_EQ(info.portName, scheduler.CaptureUri());
    EXPECT_EQ(info.comment, QStringLiteral("comment D"));
    EXPECT_FALSE(IsFilePort(info.portName));

    // A queue that prints to a file is the counterpart to D, whose capture address must not pass
    // for a file port.
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("F"), CPrivateScheduler::ShippedPpd(QStringLiteral("vesko")), QString(),
                                   QStringLiteral("file:///dev/null")))
        << scheduler.Error().toStdString();
    ASSERT_TRUE(QueryPrinterInfo(QStringLiteral("F"), &info));
    EXPECT_TRUE(IsFilePort(info.portName)) << info.portName.toStdString();

    EXPECT_FALSE(QueryPrinterInfo(QStringLiteral("E"), &info));
    // Too long for the name buffer: refused, never cut to a name that might exist.
    EXPECT_FALSE(QueryPrinterInfo(QStringLiteral("D") + QString(MAX_PRINTER_NAME, QLatin1Char(' ')), &info));
}

// The list is made only after the scheduler has stopped. An empty name would take any printer
// there is, so finding nothing with it shows that the list is empty and not that the names failed
// to match. The query for A fails too, although that queue was added in SetUp.
TEST_F(PrinterListTest, NoSchedulerMeansNoPrinters)
{
    scheduler.Stop();
    const CPrinterList list;
    EXPECT_TRUE(list.Printers().isEmpty());
    QString name;
    EXPECT_FALSE(list.GetDriverName(QStringLiteral("A"), name));
    EXPECT_FALSE(list.FindPrinterByDriverPrefix({QString()}, name, 1));
    QStringList printers;
    list.CollectPrintersByDriver({QString()}, printers, 1);
    EXPECT_TRUE(printers.isEmpty());
    PrinterInfo info;
    EXPECT_FALSE(QueryPrinterInfo(QStringLiteral("A"), &info));
}

} // namespace
