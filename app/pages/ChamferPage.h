#pragma once

#include "app/pages/ShapePage.h"

// The third tab: a chamfer cut with a V tool along one straight edge of the stock, from a start
// point to an end point, on the left or the right of the direction of travel.
class CChamferPage : public CShapePage
{
    Q_OBJECT

public:
    static constexpr int IDD = 1003;
    static constexpr int IDC_PICK_START = 2753, IDC_PICK_END = 2757;
    static constexpr int IDC_SIDE = 2759;
    static constexpr int IDC_START_X = 2700, IDC_START_Y = 2701, IDC_END_X = 2702, IDC_END_Y = 2703;
    static constexpr int IDC_CHAMFER_WIDTH = 2704, IDC_TOOL_UP_HEIGHT = 2705;

    explicit CChamferPage(QWidget* parent = nullptr);

    CMillingFactory* Factory() const override;

    int GetShapeType(int) override { return m_nShapeType; }
    int GetChamferSide() override { return m_nChamferSide; }
    bool IsChamferEdge() override { return true; }

    // The page has no groups to switch: the preview picture of the chosen side.
    int UpdateControls() override;

protected:
    QList<SRequiredControl> PageControls() const override;
    bool OnInitDialog() override;

private:
    void OnSelchangeChamferSide();

    int m_nShapeType = 1;   // a line
    int m_nChamferSide = 1; // 1 left of the direction of travel, 2 right
};
