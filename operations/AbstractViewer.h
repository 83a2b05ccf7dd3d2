#pragma once

#include "common/LengthUnit.h"
#include "operations/PreviewCanvas.h"
#include "operations/Vector.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <map>
#include <span>
#include <vector>

// Base of the shape previews: a fixed illustration of the language bundle with the entered values
// written onto it as labels. The page pushes its values through the setters before every repaint;
// the base ignores them, and each shape's viewer keeps and labels the ones its pictures show.
class CAbstractViewer
{
public:
    // How a value label reads: a length in the display unit with its unit under it or after a
    // blank, a point "(x,y)" without a unit, or an angle in degrees over "deg".
    enum class LabelKind { LengthOverUnit, LengthOneLine, Point, Angle };
    // A label's kind and place: a rectangle in the main window's client coordinates (left, top,
    // right, bottom) and its alignment, IPreviewCanvas::TextAlign.
    struct LabelPlace
    {
        LabelKind kind;
        int left, top, right, bottom;
        int align;
    };
    // A label of a shape's picture: which of the viewer's values it shows, and where.
    template <class Value>
    struct TLabel
    {
        Value value;
        LabelPlace place;
    };
    // A viewer's labels by picture id, each list in drawing order.
    template <class Label>
    using TLabelTable = std::map<unsigned int, std::vector<Label>>;

    // The labels of a picture; none for an id the table lacks.
    template <class Label>
    static std::span<const Label> LabelsIn(const TLabelTable<Label>& table, unsigned int bitmapId)
    {
        const auto it = table.find(bitmapId);
        if (it == table.end())
            return {};
        return it->second;
    }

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
    // The text of a label; a length or angle label shows value.x.
    static QString LabelText(const CLengthUnit& unit, LabelKind kind, const CVector& value);
    static void DrawLabel(IPreviewCanvas& canvas, const CLengthUnit& unit, const LabelPlace& place,
                          const CVector& value);
    // Draws a picture's labels in order, each with what valueOf gives for its value, in the display
    // unit of this drawing.
    template <class Label, class ValueOf>
    static void DrawLabelTable(IPreviewCanvas& canvas, std::span<const Label> labels, ValueOf valueOf)
    {
        const CLengthUnit unit = DisplayUnit();
        for (const Label& label : labels)
            DrawLabel(canvas, unit, label.place, valueOf(label.value));
    }

private:
    // The background last decoded: which picture of which bundle.
    QImage m_background;
    unsigned int m_nBackgroundID = 0;
    unsigned int m_nBackgroundGeneration = 0;
    bool m_bBackgroundLoaded = false;
};

// Short names for writing a viewer's label table: the label kinds and the text alignments.
namespace label_table {
constexpr CAbstractViewer::LabelKind LF = CAbstractViewer::LabelKind::LengthOverUnit;
constexpr CAbstractViewer::LabelKind SP = CAbstractViewer::LabelKind::LengthOneLine;
constexpr CAbstractViewer::LabelKind PT = CAbstractViewer::LabelKind::Point;
constexpr CAbstractViewer::LabelKind AG = CAbstractViewer::LabelKind::Angle;
constexpr int L = IPreviewCanvas::AlignLeft;
constexpr int C = IPreviewCanvas::AlignCentre;
constexpr int R = IPreviewCanvas::AlignRight;

// A shared list of labels with one more at its end.
template <class Label>
std::vector<Label> With(std::vector<Label> labels, const Label& more)
{
    labels.push_back(more);
    return labels;
}
} // namespace label_table
