/*
 * Holds the depth in mm from construction until the dialog opens, then puts the picture and the
 * worded question into its two labels.
 */
#include "app/cut/ChamferDepthMessageDlg.h"

#include "app/forms/StaticImage.h"
#include "common/LengthUnit.h"
#include "libraries/PreferenceInfo.h"
#include "operations/ConfirmationService.h"

#include <QAbstractButton>
#include <QLabel>

CChamferDepthMessageDlg::CChamferDepthMessageDlg(double minDepth, QWidget* parent)
    : CFormDialog(IDD, parent), m_dMinDepth(minDepth)
{
}

QList<SRequiredControl> CChamferDepthMessageDlg::RequiredControls() const
{
    return ControlsOf<QAbstractButton>({IDOK, IDCANCEL}) + ControlsOf<QLabel>({IDC_MESSAGE, IDC_PICTURE});
}

bool CChamferDepthMessageDlg::OnInitDialog()
{
    SetStaticBitmap(GetDlgItemAs<QLabel>(IDC_PICTURE), IDB_DEPTH);
    // The unit is read each time the dialog is initialised, so a changed setting applies from the
    // next question on.
    const CLengthUnit unit(CPreferenceInfo::GetInstance()->Unit == 1);
    SetDlgItemText(IDC_MESSAGE, FormatChamferDepthMessage(m_dMinDepth, unit));
    return true;
}
