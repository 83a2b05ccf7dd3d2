/*
 * Shows the start-up picture and decides when it goes. The settings, the texts and the pointer to
 * the current window live in one shared state, so they can be set before a window exists. The
 * timer normally closes the window. While a hold is on, its end is only noted, and Release then
 * has the window watch the application's events until another window paints. Each way of closing
 * ends in Dismiss, which stops the timer and the watching.
 */
#include "app/shell/SplashWnd.h"

#include "common/ResourceModule.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QTimerEvent>

namespace {

constexpr int kSplashBitmap = 175;

// What the static methods share; it outlives the single splash windows.
struct SplashState
{
    int timeout = 3000;
    CSplashWnd* current = nullptr;
    QString first;
    QString second;
    bool textsSet = false;
    // Belongs to the start-up, not to a window, so a hold set before the splash is shown counts
    // too.
    bool held = false;
};

SplashState& State()
{
    static SplashState state;
    return state;
}

} // namespace

void CSplashWnd::SetTimeout(int milliseconds)
{
    State().timeout = milliseconds;
}

int CSplashWnd::GetTimeout()
{
    return State().timeout;
}

void CSplashWnd::SetTexts(const QString& first, const QString& second)
{
    State().first = first;
    State().second = second;
    State().textsSet = true;
}

void CSplashWnd::ClearTexts()
{
    State().first.clear();
    State().second.clear();
    State().textsSet = false;
}

CSplashWnd* CSplashWnd::Current()
{
    return State().current;
}

void CSplashWnd::ShowSplashScreen(QWidget* parent)
{
    if (State().timeout == 0 || State().current)
        return;
    auto* splash = new CSplashWnd(parent);
    State().current = splash;
    // Without the picture the window is deleted at once, and its destructor clears the current
    // pointer, so a later call can try again.
    if (!splash->Create()) {
        delete splash;
        return;
    }
    // Painted immediately, since the start-up may not return to the event loop for a while.
    splash->repaint();
}

void CSplashWnd::HideSplashScreen()
{
    CSplashWnd* splash = State().current;
    if (!splash)
        return;
    splash->Dismiss();
    if (QWidget* main = QApplication::activeModalWidget())
        main->update();
}

void CSplashWnd::Hold()
{
    State().held = true;
}

void CSplashWnd::Release()
{
    State().held = false;
    // Nothing to do while the timer still runs: with the hold gone, its end closes the splash.
    if (CSplashWnd* splash = State().current; splash && splash->m_bTimedOut)
        splash->HideAfterNextWindow();
}

void CSplashWnd::Dismiss()
{
    m_timer.stop();
    if (m_bWaitingForWindow) {
        qApp->removeEventFilter(this);
        m_bWaitingForWindow = false;
    }
    // Forgotten at once, not when the deferred delete comes: the next show makes a new one.
    if (State().current == this)
        State().current = nullptr;
    close();
}

void CSplashWnd::HideAfterNextWindow()
{
    if (m_bWaitingForWindow)
        return;
    m_bWaitingForWindow = true;
    // A filter on the application sees the events of all its widgets, so the next window need not
    // be known here.
    qApp->installEventFilter(this);
}

CSplashWnd::CSplashWnd(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

CSplashWnd::~CSplashWnd()
{
    // Covers a splash that is deleted without Dismiss, as after a failed Create or together with
    // its parent.
    if (State().current == this)
        State().current = nullptr;
}

bool CSplashWnd::Create()
{
    if (!m_bitmap.load(CResourceModule::ResourcePath(QStringLiteral("bitmaps/%1.png").arg(kSplashBitmap))))
        return false;
    setFixedSize(m_bitmap.deviceIndependentSize().toSize());
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    // With -1 no timer starts, and the splash stays until HideSplashScreen.
    if (State().timeout != -1)
        m_timer.start(State().timeout, this);
    return true;
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_bitmap);
    if (!State().textsSet)
        return;
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // QRect's bottom and right lie one pixel inside the size, hence the + 1 below: in a picture of
    // 400 by 300 the baseline is at 292 and the second text ends at 384.
    const QRect client = rect();
    // Both on one baseline 8 pixels above the bottom: the first from left + 64, the second ending at
    // right - 16.
    const int baseline = client.bottom() + 1 - 8;
    painter.drawText(QPoint(client.left() + 64, baseline), State().first);
    const int secondWidth = painter.fontMetrics().horizontalAdvance(State().second);
    painter.drawText(QPoint(client.right() + 1 - 16 - secondWidth, baseline), State().second);
}

void CSplashWnd::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_timer.stop();
    // Noted even when the splash closes now; under a hold, Release reads it to know that no timer
    // will close the window any more.
    m_bTimedOut = true;
    // Only the current splash has a timer running: Dismiss stops it.
    if (!State().held)
        HideSplashScreen();
}

bool CSplashWnd::eventFilter(QObject* watched, QEvent* event)
{
    // The first paint in another window: that window is on the screen now, the splash may go.
    // Closed from the event loop, never inside that window's paint.
    if (event->type() == QEvent::Paint && m_bWaitingForWindow) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The splash's own paints do not count, nor do those of a window that is not visible.
        if (widget && widget->window() != this && widget->window()->isVisible()) {
            qApp->removeEventFilter(this);
            m_bWaitingForWindow = false;
            // With this as the context the call is dropped if the splash is deleted first. The
            // check inside covers one that was dismissed meanwhile, so that a newer splash is not
            // closed in its place.
            QTimer::singleShot(0, this, [this] {
                if (State().current == this)
                    HideSplashScreen();
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}
