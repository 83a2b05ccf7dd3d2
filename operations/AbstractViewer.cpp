/*
 * Draws a shape preview in two passes: Paint lays the picture on white, then PaintLabels writes
 * the values over it. Paint has to come first, because its white fill would wipe out labels
 * already drawn. Subclasses supply the labels through DrawLabels, and the static helpers turn a
 * value and its place into text in the display unit.
 */
#include "operations/AbstractViewer.h"

#include "common/LengthUnit.h"
#include "common/ResourceModule.h"
#include "libraries/PreferenceInfo.h"
#include "operations/PreviewCanvas.h"

#include <QColor>
#include <QFont>

#include <algorithm>

namespace {
// The label font: the family the pictures were laid out for; the machine substitutes what it has.
constexpr const char* kLabelFamily = "Arial";
constexpr int kLabelPointSize = 9;
} // namespace

void CAbstractViewer::Paint(IPreviewCanvas& canvas, const QRect& rect)
{
    // Decoding the picture is most of a repaint: it is decoded again only for another picture or
    // another bundle.
    const unsigned int generation = CResourceModule::Generation();
    // The loaded flag forces the first decode, when id and generation may both still equal their
    // initial 0. A null image is cached as well, so a missing picture is not looked for again
    // until the id or the generation changes.
    if (!m_bBackgroundLoaded || m_nBackgroundID != m_nBitmapID || m_nBackgroundGeneration != generation) {
        m_background = LoadBackground();
        m_nBackgroundID = m_nBitmapID;
        m_nBackgroundGeneration = generation;
        m_bBackgroundLoaded = true;
    }
    Blit(canvas, rect, m_background);
}

QImage CAbstractViewer::LoadBackground() const
{
    return QImage(CResourceModule::ResourcePath(QStringLiteral("bitmaps/%1.png").arg(m_nBitmapID)));
}

void CAbstractViewer::Blit(IPreviewCanvas& canvas, const QRect& rect, const QImage& background) const
{
    if (rect.isEmpty())
        return;
    // Filled before the null test, so that a missing picture leaves a blank area and not the
    // previous drawing.
    canvas.FillRect(rect, Qt::white);
    if (background.isNull())
        return;
    // The smaller size wins in each direction: a 400 x 200 picture in a 300 x 250 rect is drawn as
    // 300 x 200, with white below.
    const QRect source(0, 0, std::min(background.width(), rect.width()), std::min(background.height(), rect.height()));
    canvas.DrawImage(rect.topLeft(), background, source);
}

void CAbstractViewer::PaintLabels(IPreviewCanvas& canvas)
{
    const QFont previousFont = canvas.GetFont();
    const Qt::BGMode previousMode = canvas.GetBackgroundMode();
    QFont font(QString::fromLatin1(kLabelFamily));
    font.setPointSize(kLabelPointSize);
    canvas.SetFont(font);
    canvas.SetBackgroundMode(Qt::TransparentMode);
    DrawLabels(canvas);
    canvas.SetFont(previousFont);
    canvas.SetBackgroundMode(previousMode);
}

CLengthUnit CAbstractViewer::DisplayUnit()
{
    return CLengthUnit(CPreferenceInfo::GetInstance()->Unit == 1);
}

QString CAbstractViewer::FormatPoint(const CLengthUnit& unit, double x, double y)
{
    return QLatin1Char('(') + unit.FormatLength(x) + QLatin1Char(',') + unit.FormatLength(y) + QLatin1Char(')');
}

QString CAbstractViewer::LabelText(const CLengthUnit& unit, LabelKind kind, const CVector& value)
{
    switch (kind) {
    case LabelKind::Point:
        return FormatPoint(unit, value.x, value.y);
    case LabelKind::LengthOverUnit:
        return unit.FormatLength(value.x) + QLatin1Char('\n') + unit.GetUnitText();
    case LabelKind::Angle:
        // The length's decimals, but never converted to inches.
        return unit.FormatNumber(value.x) + QStringLiteral("\ndeg");
    case LabelKind::LengthOneLine:
        break;
    }
    return unit.FormatLength(value.x) + QLatin1Char(' ') + unit.GetUnitText();
}

void CAbstractViewer::DrawLabel(IPreviewCanvas& canvas, const CLengthUnit& unit, const LabelPlace& place,
                                const CVector& value)
{
    // QRect takes width and height, so left 10 and right 110 give a width of 100.
    const QRect rect(place.left, place.top, place.right - place.left, place.bottom - place.top);
    canvas.DrawText(rect, place.align, LabelText(unit, place.kind, value));
}
