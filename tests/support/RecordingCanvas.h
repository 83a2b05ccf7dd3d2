#pragma once

#include "operations/PreviewCanvas.h"

#include <string>
#include <vector>

// A preview canvas that keeps every drawing call, with the font and background mode in force for
// each text, so tests compare what a viewer drew exactly.
class CRecordingCanvas : public IPreviewCanvas
{
public:
    struct Fill
    {
        QRect rect;
        QColor color;
    };
    struct Image
    {
        QPoint topLeft;
        QSize imageSize;
        QRect source;
    };
    struct Text
    {
        QString text;
        QRect rect;
        int align;
        QFont font;
        Qt::BGMode mode;
        bool operator==(const Text&) const = default;
    };

    void FillRect(const QRect& rect, const QColor& color) override
    {
        fills.push_back({rect, color});
        calls.push_back('F');
    }
    void DrawImage(const QPoint& topLeft, const QImage& image, const QRect& source) override
    {
        images.push_back({topLeft, image.size(), source});
        calls.push_back('I');
    }
    QFont GetFont() const override { return font; }
    void SetFont(const QFont& f) override { font = f; }
    Qt::BGMode GetBackgroundMode() const override { return mode; }
    void SetBackgroundMode(Qt::BGMode m) override { mode = m; }
    void DrawText(const QRect& rect, int align, const QString& text) override
    {
        texts.push_back({text, rect, align, font, mode});
        calls.push_back('T');
    }

    QFont font;
    Qt::BGMode mode = Qt::OpaqueMode;
    std::vector<Fill> fills;
    std::vector<Image> images;
    std::vector<Text> texts;
    // One letter per call in order: F fill, I image, T text.
    std::string calls;
};
