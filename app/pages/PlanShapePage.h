#pragma once

#include "app/pages/ShapePage.h"
#include "app/pages/ShapeSpec.h"

#include <array>

// The base of the pages that take a shape in the plan (Pocket, CutOut, Surface): a rectangle by two
// corners, by its lower-left corner and sides or by its centre and sides, or, where the page offers
// them, a circle or ellipse. Its points and sides give the start, end and centre points.
class CPlanShapePage : public CShapePage
{
    Q_OBJECT

public:
    // Where the shape's values are kept: indices of the values (each point's y follows its x).
    struct PlanValues
    {
        int lowerLeftX;
        int upperRightX;
        int centreX;
        int width;
        int length;
        int size; // the circle's diameter or radius; -1 on a page without circles
    };
    // The shape combo box and the diameter/radius combo box (0 on a page without one).
    struct PlanControls
    {
        int shapeSpecCombo;
        int sizeSpecCombo;
    };

    CPlanShapePage(int templateId, const Layout& layout, const PlanValues& values, const PlanControls& controls,
                   QWidget* parent = nullptr);

    void ReorderCorners() override;
    void GetShapeSpec(int& nShapeSpec, int& nSizeSpec) override;
    CVector GetStartPoint(int nShapeSpec) override;
    CVector GetEndPoint(int nShapeSpec) override;
    CVector GetCenterPoint(int nShapeSpec) override;

    // What one choice of the shape combo box shows: the control groups it uses, its illustration
    // and its preview pictures (what each one is for is the page's business).
    struct ShapeRow
    {
        int spec;
        std::array<std::span<const int>, 4> groups;
        unsigned int illustration;
        std::array<int, 4> previews;
    };

protected:

    // Disables every group of allGroups, then enables those of the row of the chosen shape and shows
    // its illustration in picture control pictureId. The row; null when the choice has none.
    const ShapeRow* ApplyShapeChoice(std::span<const ShapeRow> rows, std::span<const std::span<const int>> allGroups,
                                     int pictureId);

    CPlanShape Shape() const;
    bool IsRound() const { return m_nShapeKind != 0; }
    // The radio buttons of rectangle and circle/ellipse were clicked: the shape combo box offers
    // the choices of the kind, the first one chosen.
    void OnClickedShapeKind();
    // The shape changed: the controls and the preview follow it.
    void OnSelchangeShapeSpec();

    int m_nShapeKind = 0; // 0 rectangle, 1 circle or ellipse

private:
    const PlanValues m_planValues;
    const PlanControls m_planControls;
};
