#pragma once

#include "app/forms/FormDialog.h"

// The about box (dialog 100): the program's icon, name, the language bundle's version and a legal line.
class CAboutDlg : public CFormDialog
{
public:
    static constexpr int IDD = 100;
    static constexpr int IDC_VERSION = 3324;

    explicit CAboutDlg(QWidget* parent = nullptr) : CFormDialog(IDD, parent) {}

protected:
    QList<SRequiredControl> RequiredControls() const override;
    bool OnInitDialog() override;

private:
    // Writes the bundle's version into 3324; without a version block its placeholder stays.
    void SetVersionText();
};
