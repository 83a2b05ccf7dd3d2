/*
 * Renders small SVG drawings to PNG files in a temporary folder and checks the pixels or the
 * refusal. The fixture supplies the folder, the error string and a drawing whose view box is the
 * only variable part. Together the tests pin down a one-to-one scale, an opaque result and an
 * error text for failures.
 */
#include "tools/svgrender/SvgRaster.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SvgRaster : public testing::Test
{
protected:
    QString Write(const QString& name, const QByteArray& text)
    {
        const QString path = dir.filePath(name);
        // Leaving the function destroys the QFile, which flushes and closes it before the caller
        // hands the path to the renderer.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // The rectangle covers pixels 10 to 39 across and 20 to 24 down when one drawing unit is one
    // pixel.
    static QByteArray Drawing(const char* viewBox)
    {
        return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"") + viewBox +
               "\"><rect x=\"10\" y=\"20\" width=\"30\" height=\"5\" fill=\"#000000\"/></svg>";
    }

    QTemporaryDir dir;
    QString error;
};

TEST_F(SvgRaster, DrawsAtPixelScaleOnOpaqueWhite)
{
    const QString png = dir.filePath(QStringLiteral("out.png"));
    ASSERT_TRUE(RenderSvgToPng(Write(QStringLiteral("a.svg"), Drawing("0 0 60 40")), png, QSize(60, 40), &error))
        << qPrintable(error);
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(60, 40));
    EXPECT_FALSE(image.hasAlphaChannel());
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(10, 20), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(39, 24), qRgb(0, 0, 0));
    // Column 40 (10 + 30) and row 25 (20 + 5) are the first ones outside; scaling or a blurred
    // edge would change these exact colours.
    EXPECT_EQ(image.pixel(40, 24), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(39, 25), qRgb(255, 255, 255));
}

TEST_F(SvgRaster, RefusesDrawingsThatWouldBeScaledOrAreUnreadable)
{
    const QString png = dir.filePath(QStringLiteral("out.png"));
    // The first view box has the wrong size; the second has the right size but a shifted origin.
    // The others are cut short or empty.
    for (const QByteArray& text : {Drawing("0 0 66 39"), Drawing("5 0 60 40"), QByteArray("<svg"), QByteArray()}) {
        SCOPED_TRACE(text.constData());
        error.clear();
        EXPECT_FALSE(RenderSvgToPng(Write(QStringLiteral("b.svg"), text), png, QSize(60, 40), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFile::exists(png));
    }
    EXPECT_FALSE(RenderSvgToPng(dir.filePath(QStringLiteral("missing.svg")), png, QSize(60, 40), &error));
}

TEST_F(SvgRaster, ReportsABitmapThatCannotBeWritten)
{
    // The drawing itself is valid, so the missing folder is what makes this call fail.
    EXPECT_FALSE(RenderSvgToPng(Write(QStringLiteral("a.svg"), Drawing("0 0 60 40")),
                                dir.filePath(QStringLiteral("no/such/folder/out.png")), QSize(60, 40), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("out.png")));
}

} // namespace
