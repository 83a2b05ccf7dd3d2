#pragma once

#include "app/forms/FormDialog.h"

// The depth question before a chamfer tool cuts, to the machine or into a file (dialog 169): the
// depth the tool's tip must reach, in the length unit of the settings, with a picture; Cut (IDOK)
// goes on, Stop (IDCANCEL) goes back to the cut dialog.
class CChamferDepthMessageDlg : public CFormDialog
{
public:
    static constexpr int IDD = 169;
    static constexpr int IDC_MESSAGE = 3335;
    static constexpr int IDC_PICTURE = 3336;
    static constexpr unsigned IDB_DEPTH = 1742;

    explicit CChamferDepthMessageDlg(double minDepth, QWidget* parent = nullptr);

    double m_dMinDepth; // mm

protected:
    QList<SRequiredControl> RequiredControls() const override;
    bool OnInitDialog() override;
};
