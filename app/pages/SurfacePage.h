#pragma once

#include "app/pages/PlanShapePage.h"

// The sixth tab: a rectangular area faced to a depth, by two corners, by its lower-left corner and
// sides or by its centre and sides, with the option to put the machine's Z origin on the faced
// surface afterwards.
class CSurfacePage : public CPlanShapePage
{
    Q_OBJECT

public:
    static constexpr int IDD = 1006;
    static constexpr int IDC_ILLUSTRATION = 2650;
    static constexpr int IDC_SHAPE_SPEC = 2651;
    static constexpr int IDC_PICK_LOWER_LEFT = 2655, IDC_PICK_UPPER_RIGHT = 2659, IDC_PICK_CENTRE = 2663;
    static constexpr int IDC_RESET_Z_ORIGIN = 2668;
    static constexpr int IDC_LOWER_LEFT_X = 2600, IDC_LOWER_LEFT_Y = 2601;
    static constexpr int IDC_UPPER_RIGHT_X = 2602, IDC_UPPER_RIGHT_Y = 2603;
    static constexpr int IDC_CENTRE_X = 2604, IDC_CENTRE_Y = 2605;
    static constexpr int IDC_WIDTH = 2606, IDC_LENGTH = 2607, IDC_DEPTH = 2608, IDC_TOOL_UP_HEIGHT = 2609;

    explicit CSurfacePage(QWidget* parent = nullptr);

    CMillingFactory* Factory() const override;

    int GetShapeType(int) override { return m_nShapeType; }
    bool IsResetZOrigin() override { return m_nResetZOrigin != 0; }

    int UpdateControls() override;

protected:
    QList<SRequiredControl> PageControls() const override;
    bool OnInitDialog() override;
    void ExchangeOptions(CDataExchange& dx) override;

private:
    int m_nShapeType = 2; // a rectangle
    int m_nResetZOrigin = 0;
};
