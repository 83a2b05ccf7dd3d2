#pragma once

#include "operations/Vector.h"

#include <QImage>
#include <QRect>
#include <QString>

class CLengthUnit;
class IPreviewCanvas;

// Base of the shape previews: a fixed illustration of the language bundle with the entered values
// written onto it as labels. The page pushes its values through the setters before every repaint;
// the base ignores them, and each shape's viewer keeps and labels the ones its pictures show.
class CAbstractViewer
{
public:
    // How a value label reads: a length in the display unit with its unit under it or after a
    // blank, or a point "(x,y)" without a unit.
    enum class LabelKind { LengthOverUnit, LengthOneLine, Point };
    // A label's kind and place: a rectangle in the main window's client coordinates (left, top,
    // right, bottom) and its alignment, IPreviewCanvas::TextAlign.
    struct LabelPlace
    {
        LabelKind kind;
        int left, top, right, bottom;
        int align;
    };

    CAbstractViewer() = default;
    CAbstractViewer(const CAbstractViewer&) = delete;
    CAbstractViewer& operator=(const CAbstractViewer&) = delete;

    // Draws the background bitmap at rect's top-left corner, unscaled and cut at rect; what the
    // bitmap leaves uncovered (or all of rect when the bundle lacks it) is white.
    virtual void Paint(IPreviewCanvas& canvas, const QRect& rect);

    virtual void SetDepth(double) {}
    virtual void SetToolUpHeight(double) {}
    virtual void SetSize(const CVector&) {}
    virtual void SetStartPoint(const CVector&) {}
    virtual void SetEndPoint(const CVector&) {}
    virtual void SetCenterPoint(const CVector&) {}
    virtual void SetStartExtension(double) {}
    virtual void SetEndExtension(double) {}
    virtual void SetAngle(double) {}
    virtual void SetWidth(double) {}
    virtual void SetOffset(double) {}
    virtual void SetChamferWidth(double) {}
    virtual void SetCornerR(double) {}
    virtual void SetGrooveWidth(double) {}

    virtual ~CAbstractViewer() = default;

    // Draws the labels in the 9-point label font on a transparent background, and leaves the
    // canvas's font and background mode as they were.
    void PaintLabels(IPreviewCanvas& canvas);

    // Resource id of the background bitmap, "bitmaps/<id>.png" in the language bundle; the main
    // window replaces it when the page switches its illustration.
    unsigned int m_nBitmapID = 0;

protected:
    // The bitmap m_nBitmapID of the registered language bundle; a null image when it lacks it.
    virtual QImage LoadBackground() const;
    virtual void Blit(IPreviewCanvas& canvas, const QRect& rect, const QImage& background) const;
    virtual void DrawLabels(IPreviewCanvas&) {}

    // The length unit of the user's setting, read at each drawing.
    static CLengthUnit DisplayUnit();
    static QString FormatPoint(const CLengthUnit& unit, double x, double y);
    // The text of a label; a length label shows value.x.
    static QString LabelText(const CLengthUnit& unit, LabelKind kind, const CVector& value);
    static void DrawLabel(IPreviewCanvas& canvas, const CLengthUnit& unit, const LabelPlace& place,
                          const CVector& value);
};
