#pragma once

#include "operations/PreviewCanvas.h"

class QPainter;

// A preview canvas over a QPainter that the caller has begun on its device.
class CPainterCanvas : public IPreviewCanvas
{
public:
    explicit CPainterCanvas(QPainter& painter) : m_painter(painter) {}

    void FillRect(const QRect& rect, const QColor& color) override;
    void DrawImage(const QPoint& topLeft, const QImage& image, const QRect& source) override;
    QFont GetFont() const override;
    void SetFont(const QFont& font) override;
    Qt::BGMode GetBackgroundMode() const override;
    void SetBackgroundMode(Qt::BGMode mode) override;
    void DrawText(const QRect& rect, int align, const QString& text) override;

private:
    QPainter& m_painter;
};
