#pragma once

#include "app/pages/ShapePage.h"

// The fourth tab: a straight groove from a start point to an end point, extended before the start
// and after the end, the tool offset to the left or right of the direction of travel or centred,
// with the option to chamfer both edges of the groove instead.
class CLinePage : public CShapePage
{
    Q_OBJECT

public:
    static constexpr int IDD = 1004;
    static constexpr int IDC_PICK_START = 2453, IDC_PICK_END = 2457;
    static constexpr int IDC_OFFSET = 2459;
    static constexpr int IDC_GROOVE_CHAMFER = 2465;
    static constexpr int IDC_START_X = 2400, IDC_START_Y = 2401, IDC_END_X = 2402, IDC_END_Y = 2403;
    static constexpr int IDC_START_EXTENSION = 2404, IDC_END_EXTENSION = 2405, IDC_DEPTH = 2406;
    static constexpr int IDC_TOOL_UP_HEIGHT = 2407, IDC_CHAMFER_WIDTH = 2408, IDC_GROOVE_WIDTH = 2409;

    explicit CLinePage(QWidget* parent = nullptr);

    CMillingFactory* Factory() const override;

    int GetShapeType(int) override { return m_nShapeType; }
    double GetOffset() override { return m_dOffsetSign; }
    bool IsChamferEdge() override { return m_nGrooveChamfer != 0; }

    int UpdateControls() override;

protected:
    QList<SRequiredControl> PageControls() const override;
    bool OnInitDialog() override;
    void ExchangeOptions(CDataExchange& dx) override;

private:
    void OnChangeLineOption();

    int m_nShapeType = 1; // a line
    int m_nGrooveChamfer = 0;
    // -1 left of the direction of travel, +1 right, 0 centred on the line.
    double m_dOffsetSign = 0.0;
};
