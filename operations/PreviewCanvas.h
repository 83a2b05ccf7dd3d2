#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <Qt>

// What a preview draws on: the main window's client area, in its own pixel coordinates. The viewers
// paint only through this, so tests can record the drawing or render it into an image.
class IPreviewCanvas
{
public:
    // Horizontal placement of a text inside its rectangle; the text always starts at the top.
    enum TextAlign { AlignLeft = 0, AlignCentre = 1, AlignRight = 2 };

    virtual ~IPreviewCanvas() = default;

    virtual void FillRect(const QRect& rect, const QColor& color) = 0;
    // Copies the part `source` of image, unscaled, with its top-left corner at topLeft.
    virtual void DrawImage(const QPoint& topLeft, const QImage& image, const QRect& source) = 0;

    virtual QFont GetFont() const = 0;
    virtual void SetFont(const QFont& font) = 0;
    virtual Qt::BGMode GetBackgroundMode() const = 0;
    virtual void SetBackgroundMode(Qt::BGMode mode) = 0;
    // Draws text into rect, clipped to it; a line feed starts a new line.
    virtual void DrawText(const QRect& rect, int align, const QString& text) = 0;
};
