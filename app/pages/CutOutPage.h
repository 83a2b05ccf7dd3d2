#pragma once

#include "app/pages/PlanShapePage.h"

// The second tab: a shape cut out of the stock along its outline, a rectangle (two corners,
// lower-left corner and sides, or centre and sides, its corners optionally rounded) or a circle or
// ellipse, with the option to chamfer the outline instead.
class CCutOutPage : public CPlanShapePage
{
    Q_OBJECT

public:
    static constexpr int IDD = 1002;
    static constexpr int IDC_PICK_UPPER_RIGHT = 2350, IDC_PICK_CENTRE = 2357, IDC_PICK_LOWER_LEFT = 2370;
    static constexpr int IDC_SIZE_SPEC = 2358;
    static constexpr int IDC_RECTANGLE = 2363, IDC_CIRCLE = 2364;
    static constexpr int IDC_ILLUSTRATION = 2365;
    static constexpr int IDC_SHAPE_SPEC = 2366;
    static constexpr int IDC_CHAMFER_EDGE = 2374;
    static constexpr int IDC_LOWER_LEFT_X = 2300, IDC_LOWER_LEFT_Y = 2301;
    static constexpr int IDC_UPPER_RIGHT_X = 2302, IDC_UPPER_RIGHT_Y = 2303;
    static constexpr int IDC_ROUNDING_X = 2304, IDC_ROUNDING_Y = 2305;
    static constexpr int IDC_CENTRE_X = 2306, IDC_CENTRE_Y = 2307;
    static constexpr int IDC_SIZE = 2308, IDC_LENGTH = 2309, IDC_WIDTH = 2310, IDC_DEPTH = 2311;
    static constexpr int IDC_TOOL_UP_HEIGHT = 2312, IDC_CHAMFER_WIDTH = 2313;

    explicit CCutOutPage(QWidget* parent = nullptr);

    CMillingFactory* Factory() const override;

    // 2 a rectangle, 3 one with rounded corners, 4 a circle, 5 an ellipse.
    int GetShapeType(int nShapeSpec) override;
    // A rectangle's corner rounding in x and y, a circle's or ellipse's radii.
    CVector GetSize(int nShapeSpec, int nSizeSpec) override;
    bool IsChamferEdge() override { return m_nChamferEdge != 0; }

    int UpdateControls() override;

protected:
    QList<SRequiredControl> PageControls() const override;
    bool OnInitDialog() override;
    void ExchangeOptions(CDataExchange& dx) override;

private:
    int m_nChamferEdge = 0;
};
