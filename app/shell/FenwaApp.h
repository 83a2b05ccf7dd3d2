#pragma once

#include <QString>

// The program's start-up and shut-down, run once on the UI thread: settings, language bundle, data
// folder, machine and its binding, profiles, splash, then the main window until it closes; at every
// end, also after a failed start, the settings are written and the device binding released.
class CFenwaApp
{
public:
    CFenwaApp();

    // The whole run: InitInstance, then ExitInstance. The process's exit code: 0 after the main
    // window was used, non-zero when the start failed.
    int Run();

    // The start-up, in order, with the main window's run at its end. Always false: the program has
    // no loop of its own after it, it ends.
    bool InitInstance();
    // Saves the settings and releases the bindings; the exit code.
    int ExitInstance();

    // Keeps the saved machine when its driver is a supported model's, else takes the first printer
    // of a supported model; then binds that model's library. False (after its message) ends the start.
    bool SelectDevice();
    // Loads every profile of the data folder and restores the saved material and tool.
    bool LoadLibraries(const QString& dataFolder);
    // Shows the splash with the bundle's version text and legal notice, then pauses m_nSplashDelay ms;
    // the splash stays up after the pause until the next window (the main window) is painted.
    void ShowSplash();

    // The splash window's display time and the pause after it is shown, in milliseconds.
    int m_nSplashDelay;

private:
    int m_nExitCode = 1;
};
