/*
 * Loads each built device library and checks its boundary from outside: the symbols it exports and
 * how its functions fail. Both tests walk the same table, so a library is covered by one row of
 * path and function names. The second test sets up a private scheduler first, then loads each
 * library and runs close, open and read against names that cannot lead to a machine.
 */
#include "abi/DrumoRemoteController.h"
#include "abi/TobrinRemoteController.h"

#include "tests/support/LoadedLibrary.h"
#include "tests/support/PrivateScheduler.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The built libraries as the program loads them, by absolute path.
struct DeviceLibrary
{
    const char* path;
    const char* open;
    const char* read;
    const char* close;
};
const DeviceLibrary kLibraries[] = {
    {DRAVIK_TOBRIN_LIBRARY, "OpenPrinterTobrin", "GetActualPositionTobrin", "CloseTobrin"},
    {DRAVIK_DRUMO_LIBRARY, "OpenPrinterDrumo", "GetActualPositionDrumo", "CloseDrumo"},
};

TEST(DeviceLibraryTest, ExportsExactlyItsThreeFunctions)
{
    for (const DeviceLibrary& library : kLibraries) {
        SCOPED_TRACE(library.path);
        // Comparing whole sets catches an extra exported symbol as well as a missing one.
        EXPECT_EQ(CLoadedLibrary::ExportedSymbols(library.path),
                  (std::set<std::string>{library.open, library.read, library.close}));
    }
}

TEST(DeviceLibraryTest, MachineThatCannotBeReachedGivesFalseAndLeavesThePositionAlone)
{
    // A queue of our own whose USB machine is not on this computer, and a name with no queue at all.
    CPrivateScheduler scheduler;
    ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Absent"),
                                   scheduler.PpdWithDriverName(QStringLiteral("Mevorn Tobrin")), QString(),
                                   QStringLiteral("usb://Mevorn/Tobrin?serial=NOT-ATTACHED-0001")));
    for (const DeviceLibrary& library : kLibraries) {
        SCOPED_TRACE(library.path);
        CLoadedLibrary loaded(library.path);
        ASSERT_NE(loaded.Handle(), nullptr) << dlerror();
        // The Drumo functions are also called through the Tobrin declarations, so both libraries
        // must keep the same signatures for these calls to be valid.
        const auto open = loaded.Symbol<decltype(OpenPrinterTobrin)>(library.open);
        const auto read = loaded.Symbol<decltype(GetActualPositionTobrin)>(library.read);
        const auto close = loaded.Symbol<decltype(CloseTobrin)>(library.close);
        ASSERT_TRUE(open && read && close);

        // Closing before anything was opened, and after a failed open, does nothing.
        close();
        for (const char* name : {"Absent", "No such printer", ""}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(open(name), 0);
            close();
            // Three different start values reveal a failed read that clears, overwrites or swaps
            // its outputs.
            double x = 1.0, y = 2.0, z = 3.0;
            EXPECT_EQ(read(name, &x, &y, &z, 0.001), 0);
            EXPECT_EQ(x, 1.0);
            EXPECT_EQ(y, 2.0);
            EXPECT_EQ(z, 3.0);
        }
        double x = 1.0;
        EXPECT_EQ(open(nullptr), 0);
        EXPECT_EQ(read(nullptr, &x, &x, &x, 0.001), 0);
        EXPECT_EQ(x, 1.0);
    }
}

} // namespace
