/*
 * Turns the plan fields of a page into start, end and centre points. The derived page supplies the
 * value indices and combo ids, so the code here does not depend on its field numbers. Each point
 * getter builds a fresh CPlanShape from the held values, so nothing has to be invalidated when a
 * field changes.
 */
#include "app/pages/PlanShapePage.h"

CPlanShapePage::CPlanShapePage(int templateId, const Layout& layout, const PlanValues& values,
                               const PlanControls& controls, QWidget* parent)
    : CShapePage(templateId, layout, parent), m_planValues(values), m_planControls(controls)
{
}

CPlanShape CPlanShapePage::Shape() const
{
    // Only the index of x is stored for a point; x + 1 is its y. The size index can be -1, which
    // must not reach Value(), hence the 0.0.
    const PlanValues& v = m_planValues;
    return {IsRound(),
            {Value(v.lowerLeftX), Value(v.lowerLeftX + 1)},
            {Value(v.upperRightX), Value(v.upperRightX + 1)},
            {Value(v.centreX), Value(v.centreX + 1)},
            Value(v.width),
            Value(v.length),
            v.size >= 0 ? Value(v.size) : 0.0};
}

const CPlanShapePage::ShapeRow* CPlanShapePage::ApplyShapeChoice(std::span<const ShapeRow> rows,
                                                                 std::span<const std::span<const int>> allGroups,
                                                                 int pictureId)
{
    // Everything goes off before the chosen row goes on, so a control shared by two groups ends up
    // enabled.
    for (const std::span<const int> group : allGroups)
        EnableControls(group, false);
    const int spec = ComboSelection(m_planControls.shapeSpecCombo);
    for (const ShapeRow& row : rows) {
        if (row.spec != spec)
            continue;
        for (const std::span<const int> group : row.groups)
            EnableControls(group, true);
        ShowIllustration(pictureId, row.illustration);
        // Points into the caller's table, which must outlive the use of the result.
        return &row;
    }
    return nullptr;
}

void CPlanShapePage::OnClickedShapeKind()
{
    // m_nShapeKind must already hold the clicked kind. The combo is refilled before the controls
    // follow its selection.
    FillShapeSpecCombo(m_planControls.shapeSpecCombo, IsRound());
    OnSelchangeShapeSpec();
}

void CPlanShapePage::OnSelchangeShapeSpec()
{
    SetPreviewImage(UpdateControls());
    InvalidateOwner();
}

void CPlanShapePage::ReorderCorners()
{
    // Sorts the held values in place; the fields are not rewritten here.
    SortCornerPoints(&Value(m_planValues.lowerLeftX), &Value(m_planValues.upperRightX));
}

void CPlanShapePage::GetShapeSpec(int& nShapeSpec, int& nSizeSpec)
{
    nShapeSpec = ComboSelection(m_planControls.shapeSpecCombo);
    // A combo id of 0 means the page has none, and the size choice is then reported as 0.
    nSizeSpec = m_planControls.sizeSpecCombo != 0 ? ComboSelection(m_planControls.sizeSpecCombo) : 0;
}

CVector CPlanShapePage::GetStartPoint(int nShapeSpec)
{
    return Shape().Start(nShapeSpec);
}

CVector CPlanShapePage::GetEndPoint(int nShapeSpec)
{
    return Shape().End(nShapeSpec);
}

CVector CPlanShapePage::GetCenterPoint(int nShapeSpec)
{
    return Shape().Centre(nShapeSpec);
}
