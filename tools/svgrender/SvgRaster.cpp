/*
 * Draws an SVG at one image pixel per view box unit and saves it as PNG. The view box is checked
 * before any image is made, and the file is written only after drawing has finished.
 */
#include "tools/svgrender/SvgRaster.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

bool RenderSvgToPng(const QString& svgPath, const QString& pngPath, QSize size, QString* error)
{
    QSvgRenderer renderer;
    if (!renderer.load(svgPath) || !renderer.isValid()) {
        *error = QStringLiteral("%1: not a readable SVG drawing").arg(svgPath);
        return false;
    }
    const QRectF viewBox = renderer.viewBoxF();
    // For a size of 48 x 48, a view box of "0 0 48 48" passes, while "0 0 24 24" or "1 0 48 48" is
    // refused.
    if (viewBox.topLeft() != QPointF(0, 0) || viewBox.size() != QSizeF(size)) {
        *error = QStringLiteral("%1: view box %2 x %3 at (%4, %5), expected %6 x %7 at (0, 0)")
                     .arg(svgPath)
                     .arg(viewBox.width())
                     .arg(viewBox.height())
                     .arg(viewBox.x())
                     .arg(viewBox.y())
                     .arg(size.width())
                     .arg(size.height());
        return false;
    }

    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined contents, so areas the drawing leaves bare need this fill.
    image.fill(Qt::white);
    {
        // The inner block destroys the painter, which ends painting before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    if (!image.save(pngPath, "PNG")) {
        *error = QStringLiteral("%1: cannot be written").arg(pngPath);
        return false;
    }
    return true;
}
