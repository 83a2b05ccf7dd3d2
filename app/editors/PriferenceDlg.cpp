/*
 * Edits copies of the settings held by CPreferenceInfo, which stay untouched until OK writes the
 * copies back. Check box and radio groups travel through DoDataExchange in both directions, driven
 * by UpdateData. The language goes its own way: each row of the combo carries its id as data, and
 * m_nLangID is taken from the selected row.
 */
#include "app/editors/PriferenceDlg.h"

#include "libraries/PreferenceInfo.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

CPriferenceDlg::CPriferenceDlg(QWidget* parent) : CFormDialog(IDD, parent)
{
}

QList<SRequiredControl> CPriferenceDlg::RequiredControls() const
{
    return ControlsOf<QAbstractButton>({IDOK, IDCANCEL}) +
           ControlsOf<QRadioButton>({IDC_UNIT_MM, IDC_UNIT_INCH, IDC_SPEED_PER_MINUTE, IDC_SPEED_PER_SECOND}) +
           ControlsOf<QComboBox>({IDC_LANGUAGE}) + ControlsOf<QCheckBox>({IDC_USE_SAVED});
}

QString CPriferenceDlg::LanguageName(std::uint16_t langID)
{
    QLocale locale;
    if (!CPreferenceInfo::LocaleForLangID(langID, locale))
        return QString::number(langID);
    const QString name = locale.nativeLanguageName();
    return name.isEmpty() ? QLocale::languageToString(locale.language()) : name;
}

bool CPriferenceDlg::OnInitDialog()
{
    const CPreferenceInfo* prefs = CPreferenceInfo::GetInstance();
    m_nLangID = prefs->LangID;
    m_nUnit = prefs->Unit;
    m_bUseSavedSetting = prefs->UseSavedSetting;
    m_nSpeedUnit = prefs->SpeedUnit;
    FillLanguageCombo();
    UpdateData(false);
    // Connected after the fill, so selecting a fallback row there does not overwrite m_nLangID.
    OnSelChange(IDC_LANGUAGE, [this] { OnSelchangeLanguage(); });
    return true;
}

void CPriferenceDlg::DoDataExchange(CDataExchange& dx)
{
    dx.Check(IDC_USE_SAVED, m_bUseSavedSetting);
    // Names the first button of the group; the member holds the position in it, 0 for this one,
    // and is negative when none is chosen.
    dx.Radio(IDC_UNIT_MM, m_nUnit);
    dx.Radio(IDC_SPEED_PER_MINUTE, m_nSpeedUnit);
}

void CPriferenceDlg::FillLanguageCombo()
{
    auto* combo = GetDlgItemAs<QComboBox>(IDC_LANGUAGE);
    combo->clear();
    // A saved language that is not listed falls back to the first row, while m_nLangID keeps the
    // saved id until a row is read.
    int selected = 0;
    const QList<std::uint16_t>& languages = CPreferenceInfo::GetInstance()->m_LanguageList;
    for (qsizetype i = 0; i < languages.size(); ++i) {
        combo->addItem(LanguageName(languages[i]), languages[i]);
        if (languages[i] == m_nLangID)
            selected = static_cast<int>(i);
    }
    combo->setCurrentIndex(combo->count() > 0 ? selected : -1);
}

void CPriferenceDlg::OnSelchangeLanguage()
{
    const auto* combo = GetDlgItemAs<QComboBox>(IDC_LANGUAGE);
    if (combo->currentIndex() >= 0)
        m_nLangID = static_cast<std::uint16_t>(combo->currentData().toUInt());
}

void CPriferenceDlg::OnOK()
{
    // Must come first: the members hold the values from opening until this reads the controls.
    UpdateData(true);
    CPreferenceInfo* prefs = CPreferenceInfo::GetInstance();
    prefs->UseSavedSetting = m_bUseSavedSetting;
    // A group with nothing chosen keeps the setting.
    if (m_nUnit >= 0)
        prefs->Unit = m_nUnit;
    if (m_nSpeedUnit >= 0)
        prefs->SpeedUnit = m_nSpeedUnit;
    // The language the list shows is the one chosen, also when the saved one is not listed.
    OnSelchangeLanguage();
    // Compared before LangID is overwritten. Pressing OK on the fallback row counts as a change
    // too.
    if (m_nLangID != prefs->LangID) {
        m_bLanguageChanged = true;
        prefs->LangID = m_nLangID;
    }
    EndDialog(IDOK);
}
