#pragma once

#include "operations/AbstractViewer.h"
#include "operations/PainterCanvas.h"
#include "tests/support/RecordingCanvas.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include <span>
#include <vector>

// Paints a viewer into an image of the main window's client area, with or without its labels.
inline QImage RenderPreview(CAbstractViewer& viewer, bool withLabels)
{
    QImage image(QSize(960, 480), QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    QPainter painter(&image);
    CPainterCanvas canvas(painter);
    viewer.Paint(canvas, QRect(300, 85, 660, 390));
    if (withLabels)
        viewer.PaintLabels(canvas);
    return image;
}

// Every pixel the labels changed lies inside a label rectangle, and each label printed something.
inline void ExpectLabelsInsideTheirPlaces(const QImage& labelled, const QImage& background,
                                          std::span<const CAbstractViewer::LabelPlace> places)
{
    QRegion region;
    std::vector<int> inked(places.size(), 0);
    for (const auto& p : places)
        region += QRect(QPoint(p.left, p.top), QPoint(p.right - 1, p.bottom - 1));
    int stray = 0;
    for (int y = 0; y < labelled.height(); ++y)
        for (int x = 0; x < labelled.width(); ++x) {
            if (labelled.pixel(x, y) == background.pixel(x, y))
                continue;
            if (!region.contains(QPoint(x, y)))
                ++stray;
            for (std::size_t i = 0; i < places.size(); ++i) {
                const auto& p = places[i];
                if (x >= p.left && x < p.right && y >= p.top && y < p.bottom)
                    ++inked[i];
            }
        }
    EXPECT_EQ(stray, 0) << "text outside the label rectangles";
    for (std::size_t i = 0; i < places.size(); ++i)
        EXPECT_GT(inked[i], 20) << "label " << i << " printed nothing";
}

// One label as a viewer should print it: text, rectangle (left, top, right, bottom), alignment.
struct ExpectedLabel
{
    const char* text;
    int left, top, right, bottom;
    int align;
};

// The viewer prints exactly these labels, in this order, for its current picture.
inline void ExpectLabels(CAbstractViewer& viewer, const std::vector<ExpectedLabel>& expected)
{
    CRecordingCanvas canvas;
    viewer.PaintLabels(canvas);
    ASSERT_EQ(canvas.texts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ExpectedLabel& e = expected[i];
        EXPECT_EQ(canvas.texts[i].text, QString::fromUtf8(e.text)) << "label " << i;
        EXPECT_EQ(canvas.texts[i].rect, QRect(QPoint(e.left, e.top), QPoint(e.right - 1, e.bottom - 1))) << "label " << i;
        EXPECT_EQ(canvas.texts[i].align, e.align) << "label " << i;
    }
}
