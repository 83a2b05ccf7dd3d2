#pragma once

#include "app/pages/PlanShapePage.h"

// The first tab: a pocket milled out of the stock, a rectangle (two corners, lower-left corner and
// sides, or centre and sides) or a circle or ellipse, with square corners, only the corners, or a
// chamfered edge as options.
class CPocketPage : public CPlanShapePage
{
    Q_OBJECT

public:
    static constexpr int IDD = 1001;
    static constexpr int IDC_RECTANGLE = 2250, IDC_CIRCLE = 2251;
    static constexpr int IDC_ILLUSTRATION = 2252;
    static constexpr int IDC_PICK_LOWER_LEFT = 2256, IDC_PICK_UPPER_RIGHT = 2260, IDC_PICK_CENTRE = 2264;
    static constexpr int IDC_SIZE_SPEC = 2265;
    static constexpr int IDC_CORNER_SQUARING = 2270, IDC_CORNERS_ONLY = 2271;
    static constexpr int IDC_SHAPE_SPEC = 2272;
    static constexpr int IDC_CHAMFER_EDGE = 2273;
    static constexpr int IDC_LOWER_LEFT_X = 2200, IDC_LOWER_LEFT_Y = 2201;
    static constexpr int IDC_UPPER_RIGHT_X = 2202, IDC_UPPER_RIGHT_Y = 2203;
    static constexpr int IDC_CENTRE_X = 2204, IDC_CENTRE_Y = 2205;
    static constexpr int IDC_SIZE = 2206, IDC_WIDTH = 2207, IDC_LENGTH = 2208, IDC_DEPTH = 2209;
    static constexpr int IDC_TOOL_UP_HEIGHT = 2210, IDC_CHAMFER_WIDTH = 2211, IDC_CORNER_R = 2212;

    explicit CPocketPage(QWidget* parent = nullptr);

    CMillingFactory* Factory() const override;

    int GetShapeType(int nShapeSpec) override;
    // Radii of a circle or ellipse; zero for a rectangle.
    CVector GetSize(int nShapeSpec, int nSizeSpec) override;
    bool IsCornerSquaring() override { return m_nCornerSquaring != 0; }
    bool IsCornersOnly() override { return m_nCornersOnly != 0; }
    bool IsChamferEdge() override { return m_nChamferEdge != 0; }

    int UpdateControls() override;

protected:
    QList<SRequiredControl> PageControls() const override;
    bool OnInitDialog() override;
    void ExchangeOptions(CDataExchange& dx) override;

private:
    void OnClickedShapeKind();
    void OnClickedCornerOption();
    void OnClickedChamferEdge();

    int m_nCornerSquaring = 0;
    int m_nCornersOnly = 0;
    int m_nChamferEdge = 0;
};
