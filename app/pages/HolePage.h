#pragma once

#include "app/pages/ShapePage.h"

// The fifth tab: a round hole, milled or drilled in pecks, or an oblong slot with a width and an
// angle, at a centre point; either may have its rim chamfered instead.
class CHolePage : public CShapePage
{
    Q_OBJECT

public:
    static constexpr int IDD = 1005;
    static constexpr int IDC_ROUND_HOLE = 2550, IDC_SLOT = 2551;
    static constexpr int IDC_PICK_CENTRE = 2555;
    static constexpr int IDC_SIZE_SPEC = 2556;
    static constexpr int IDC_CHAMFER_EDGE = 2563;
    static constexpr int IDC_DRILL = 2565;
    static constexpr int IDC_DRILL_PICTURE = 2566;
    static constexpr int IDC_CENTRE_X = 2500, IDC_CENTRE_Y = 2501, IDC_SIZE = 2502, IDC_SLOT_WIDTH = 2503;
    static constexpr int IDC_ANGLE = 2504, IDC_DEPTH = 2505, IDC_TOOL_UP_HEIGHT = 2506, IDC_CHAMFER_WIDTH = 2507;

    explicit CHolePage(QWidget* parent = nullptr);

    CMillingFactory* Factory() const override;

    void GetShapeSpec(int& nShapeSpec, int& nSizeSpec) override;
    // 6 a slot, 4 a round hole.
    int GetShapeType(int nShapeSpec) override;
    // A round hole's radius twice; a slot's (0, radius).
    CVector GetSize(int nShapeSpec, int nSizeSpec) override;
    // The slot's width and angle (0 to 360 degrees); 0 for a round hole.
    double GetWidth() override;
    double GetAngle() override;
    bool IsChamferEdge() override { return m_nChamferEdge != 0; }
    bool IsDrillMode() override { return m_nDrill != 0; }

    int UpdateControls() override;

protected:
    QList<SRequiredControl> PageControls() const override;
    bool OnInitDialog() override;
    void ExchangeOptions(CDataExchange& dx) override;

private:
    void OnClickedHoleKind();
    void OnClickedChamferEdge();
    void OnClickedDrill();
    bool IsSlot() const { return m_nHoleKind == 1; }

    int m_nHoleKind = 0; // 0 round hole, 1 slot
    int m_nChamferEdge = 0;
    int m_nDrill = 0;
};
