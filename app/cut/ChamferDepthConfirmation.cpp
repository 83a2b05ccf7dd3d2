/*
 * Runs the depth dialog modally and treats any result other than IDOK as a refusal.
 */
#include "app/cut/ChamferDepthConfirmation.h"

#include "app/cut/ChamferDepthMessageDlg.h"

#include <QApplication>

bool CChamferDepthConfirmation::ConfirmChamferDepth(double dMinDepth)
{
    CChamferDepthMessageDlg dialog(dMinDepth, QApplication::activeWindow());
    return dialog.DoModal() == CFormDialog::IDOK;
}
