#pragma once

#include "operations/AbstractViewer.h"
#include "operations/PainterCanvas.h"
#include "tests/support/LanguageBundle.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/UnitGuard.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include <span>
#include <vector>

// Values pushed into a viewer through every setter, each different so a label that shows the wrong
// value is seen. A test overrides the ones its pictures show.
struct ViewerSample
{
    double depth = 3.0;
    double toolUpHeight = 5.0;
    CVector size{7.0, 4.0};
    CVector start{10.0, 20.0};
    CVector end{60.0, 45.0};
    CVector centre{35.0, 32.5};
    double startExtension = 91.0;
    double endExtension = 92.0;
    double angle = 93.0;
    double width = 94.0;
    double offset = 95.0;
    double chamferWidth = 0.5;
    double cornerR = 1.5;
    double grooveWidth = 96.0;

    void PushTo(CAbstractViewer& viewer) const
    {
        viewer.SetDepth(depth);
        viewer.SetToolUpHeight(toolUpHeight);
        viewer.SetSize(size);
        viewer.SetStartPoint(start);
        viewer.SetEndPoint(end);
        viewer.SetCenterPoint(centre);
        viewer.SetStartExtension(startExtension);
        viewer.SetEndExtension(endExtension);
        viewer.SetAngle(angle);
        viewer.SetWidth(width);
        viewer.SetOffset(offset);
        viewer.SetChamferWidth(chamferWidth);
        viewer.SetCornerR(cornerR);
        viewer.SetGrooveWidth(grooveWidth);
    }
};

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

// The places of a viewer's labels.
template <class Label>
std::vector<CAbstractViewer::LabelPlace> PlacesOf(std::span<const Label> labels)
{
    std::vector<CAbstractViewer::LabelPlace> places;
    for (const Label& label : labels)
        places.push_back(label.place);
    return places;
}

// The picture ids first to last.
inline std::vector<unsigned int> PictureIds(unsigned int first, unsigned int last)
{
    std::vector<unsigned int> ids;
    for (unsigned int id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

// Renders each picture with the sample values in millimetres and in inches through a real painter,
// saves it into folder for looking at, and checks that each label prints inside its own rectangle.
template <class Viewer>
void ExpectRenderedLabelsInTheirPlaces(const QString& folder, const std::vector<unsigned int>& ids,
                                       const ViewerSample& sample)
{
    CLanguageBundleGuard bundle;
    ASSERT_TRUE(bundle.loaded);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const int unit : {0, 1}) {
        CUnitGuard setting(unit);
        for (const unsigned int id : ids) {
            SCOPED_TRACE(testing::Message() << id << (unit ? " inch" : " mm"));
            Viewer viewer;
            viewer.m_nBitmapID = id;
            sample.PushTo(viewer);
            const QImage labelled = RenderPreview(viewer, true);
            EXPECT_TRUE(labelled.save(QStringLiteral("%1/%2-%3.png").arg(folder).arg(id).arg(unit ? "inch" : "mm")));
            const auto labels = Viewer::LabelsOf(id);
            ASSERT_FALSE(labels.empty());
            ExpectLabelsInsideTheirPlaces(labelled, RenderPreview(viewer, false), PlacesOf(labels));
        }
    }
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
