/*
 * Forwards preview drawing to a QPainter held by reference, so a font or background mode set here
 * stays in force on that painter until it is changed again.
 */
#include "operations/PainterCanvas.h"

#include <QPainter>

void CPainterCanvas::FillRect(const QRect& rect, const QColor& color)
{
    m_painter.fillRect(rect, color);
}

void CPainterCanvas::DrawImage(const QPoint& topLeft, const QImage& image, const QRect& source)
{
    m_painter.drawImage(topLeft, image, source);
}

QFont CPainterCanvas::GetFont() const
{
    return m_painter.font();
}

void CPainterCanvas::SetFont(const QFont& font)
{
    m_painter.setFont(font);
}

Qt::BGMode CPainterCanvas::GetBackgroundMode() const
{
    return m_painter.backgroundMode();
}

void CPainterCanvas::SetBackgroundMode(Qt::BGMode mode)
{
    m_painter.setBackgroundMode(mode);
}

void CPainterCanvas::DrawText(const QRect& rect, int align, const QString& text)
{
    // Qt::TextSingleLine is left out so that a line feed breaks the line.
    int flags = Qt::AlignTop;
    switch (align) {
    case AlignCentre:
        flags |= Qt::AlignHCenter;
        break;
    case AlignRight:
        flags |= Qt::AlignRight;
        break;
    // An alignment value outside the enum is drawn like AlignLeft.
    default:
        flags |= Qt::AlignLeft;
        break;
    }
    // Without Qt::TextDontClip the text is cut at the rectangle, as the labels expect.
    m_painter.drawText(rect, flags, text);
}
