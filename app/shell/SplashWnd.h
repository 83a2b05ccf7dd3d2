#pragma once

#include <QBasicTimer>
#include <QPixmap>
#include <QString>
#include <QWidget>

// The borderless start-up window: the bundle's splash picture (bitmap 175) with the version text and
// the legal notice at its bottom edge. It closes itself when its timer runs out. At most one is shown.
class CSplashWnd : public QWidget
{
public:
    // Timer period in milliseconds: 0 shows no splash at all, -1 keeps it until it is hidden.
    static void SetTimeout(int milliseconds);
    static int GetTimeout();
    // The two texts drawn at the bottom edge, kept as copies; before this only the picture is drawn.
    static void SetTexts(const QString& first, const QString& second);
    // Back to the picture alone, as before the first SetTexts (tests).
    static void ClearTexts();
    // Shows a new splash window unless the timeout is 0 or one is shown; without its picture none is.
    static void ShowSplashScreen(QWidget* parent);
    // Closes the shown splash window, and has the main window repaint where it was. A splash shown
    // after this is a new one.
    static void HideSplashScreen();
    // The splash window shown, null when none.
    static CSplashWnd* Current();

    // The start-up's pause after the splash: while held, the end of the timeout leaves it up.
    static void Hold();
    // Ends the hold. A splash whose timeout has ended meanwhile closes once the next window (the
    // main window) is painted, so the screen is never empty in between; otherwise its timer closes it.
    static void Release();

    ~CSplashWnd() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CSplashWnd(QWidget* parent);
    bool Create();
    // Closes this window; it is deleted once the event loop gets to it.
    void Dismiss();
    // Closes this window as soon as another window is painted.
    void HideAfterNextWindow();

    QPixmap m_bitmap;
    QBasicTimer m_timer;
    bool m_bTimedOut = false;
    bool m_bWaitingForWindow = false;
};
