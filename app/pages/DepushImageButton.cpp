/*
 * Draws one picture on top of a normal push button. SetBitmap loads the picture, makes its key
 * colour transparent and sets the index to 0 only at the end; paintEvent draws nothing extra while
 * the index is negative, so a failed load leaves a plain button. The disabled look is computed at
 * each paint, so no second picture is kept.
 */
#include "app/pages/DepushImageButton.h"

#include "app/forms/FormLoader.h"
#include "common/ResourceModule.h"

#include <QImage>
#include <QPainter>

namespace {
// The light grey that a disabled button's picture is merged with.
const QColor kDisabledGrey(0xC0, 0xC0, 0xC0);
} // namespace

CDepushImageButton::CDepushImageButton(QWidget* parent) : QPushButton(parent)
{
}

void CDepushImageButton::Register()
{
    CFormLoader::RegisterWidget(QStringLiteral("CDepushImageButton"),
                                [](QWidget* parent) -> QWidget* { return new CDepushImageButton(parent); });
}

bool CDepushImageButton::SetBitmap(unsigned int bitmapId, int width, unsigned int mask)
{
    // Cleared first, so that a call that fails also drops the picture of an earlier one.
    m_nImageIndex = -1;
    m_image = QPixmap();
    QImage strip(CResourceModule::ResourcePath(QStringLiteral("bitmaps/%1.png").arg(bitmapId)));
    if (strip.isNull() || width <= 0 || strip.width() < width)
        return false;
    QImage image = strip.copy(0, 0, width, strip.height()).convertToFormat(QImage::Format_ARGB32);
    // The alpha byte is part of the comparison: mask 0xC0C0C0 is sought as 0xFFC0C0C0, so a partly
    // transparent pixel of that colour is left alone.
    const QRgb key = 0xFF000000u | (mask & 0xFFFFFFu);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == key)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    m_image = QPixmap::fromImage(image);
    m_nImageIndex = 0;
    update();
    return true;
}

void CDepushImageButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (m_nImageIndex < 0)
        return;
    QPainter painter(this);
    // The clip also trims the grey rectangle of DrawImage, which by itself would reach to 2 pixels
    // from the edge.
    painter.setClipRect(rect().adjusted(4, 4, -4, -4));
    DrawImage(painter);
}

void CDepushImageButton::DrawImage(QPainter& painter)
{
    const QPoint topLeft((width() - m_image.width()) / 2, (height() - m_image.height()) / 2);
    painter.drawPixmap(topLeft, m_image);
    if (isEnabled())
        return;
    // Merging light grey into the picture greys it; the button's face is lighter than the grey
    // and keeps its colour.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kDisabledGrey);
    // The bits are ORed: black 0x00 turns into 0xC0, while a light 0xF0 stays 0xF0.
    painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    painter.drawRect(rect().adjusted(2, 2, -2, -2));
    painter.restore();
}
