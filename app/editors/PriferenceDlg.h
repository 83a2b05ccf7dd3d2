#pragma once

#include "app/forms/FormDialog.h"

#include <QLocale>

#include <cstdint>

// Preferences (dialog 1007): length unit, feed unit, whether saved cutting conditions come first,
// and the interface language. OK puts the choices into the settings in memory; they are written
// at exit. A new language applies from the next start: the caller reads IsLanguageChanged.
class CPriferenceDlg : public CFormDialog
{
public:
    static constexpr int IDD = 1007;
    static constexpr int IDC_UNIT_MM = 3050;
    static constexpr int IDC_UNIT_INCH = 3051;
    static constexpr int IDC_LANGUAGE = 3052;
    static constexpr int IDC_USE_SAVED = 3053;
    static constexpr int IDC_SPEED_PER_MINUTE = 3337;
    static constexpr int IDC_SPEED_PER_SECOND = 3338;

    explicit CPriferenceDlg(QWidget* parent = nullptr);

    bool IsLanguageChanged() const { return m_bLanguageChanged; }

    // The name a language id is listed under: the language's own name from the system's locale
    // data, or the id itself for a language the program does not know.
    static QString LanguageName(std::uint16_t langID);

protected:
    QList<SRequiredControl> RequiredControls() const override;
    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange& dx) override;

private:
    void FillLanguageCombo();
    void OnSelchangeLanguage();

    std::uint16_t m_nLangID = 0;
    int m_nUnit = 0;
    int m_nSpeedUnit = 0;
    int m_bUseSavedSetting = 0;
    bool m_bLanguageChanged = false;
};
