#include "libraries/PreferenceInfo.h"

#include "common/Constants.h"
#include "libraries/PrinterList.h"
#include "libraries/ProfileSection.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr std::uint16_t kEnglish = 1033;

// Language ids of the languages a bundle may be made for; each language with its main region.
const struct
{
    QLocale::Language language;
    QLocale::Territory territory;
    std::uint16_t id;
} kLanguageIds[] = {
    {QLocale::English, QLocale::UnitedStates, 1033}, {QLocale::Japanese, QLocale::Japan, 1041},
    {QLocale::German, QLocale::Germany, 1031},       {QLocale::French, QLocale::France, 1036},
    {QLocale::Italian, QLocale::Italy, 1040},        {QLocale::Spanish, QLocale::Spain, 3082},
    {QLocale::Korean, QLocale::SouthKorea, 1042},    {QLocale::Chinese, QLocale::China, 2052},
    {QLocale::Dutch, QLocale::Netherlands, 1043},    {QLocale::Portuguese, QLocale::Brazil, 1046},
    {QLocale::Russian, QLocale::Russia, 1049},
};

// "<number>.dll" with at most four characters before the extension; a leading number is enough.
bool ParseBundleName(const QString& fileName, std::uint16_t& id)
{
    static const QLatin1String ext(".dll");
    if (!fileName.endsWith(ext) || fileName.size() > 4 + ext.size())
        return false;
    qsizetype digits = 0;
    while (digits < fileName.size() - ext.size() && fileName[digits].isDigit() &&
           fileName[digits].unicode() < 128)
        ++digits;
    if (digits == 0)
        return false;
    id = static_cast<std::uint16_t>(fileName.left(digits).toUInt());
    return true;
}

} // namespace

std::uint16_t CPreferenceInfo::LangIDForLocale(const QLocale& locale)
{
    for (const auto& entry : kLanguageIds) {
        if (entry.language == locale.language())
            return entry.id;
    }
    return 0;
}

bool CPreferenceInfo::LocaleForLangID(std::uint16_t langID, QLocale& locale)
{
    for (const auto& entry : kLanguageIds) {
        if (entry.id == langID) {
            locale = QLocale(entry.language, entry.territory);
            return true;
        }
    }
    return false;
}

QString CPreferenceInfo::GetLibraryFolder() const
{
    if (!m_strLibraryFolder.isEmpty())
        return m_strLibraryFolder;
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

void CPreferenceInfo::Reset()
{
    LangID = 0;
    Unit = 0;
    SpeedUnit = 0;
    UseSavedSetting = 0;
    m_LanguageList.clear();
    StockerNo = 0;
    m_strSelectDevice.clear();
    m_strSelectMaterial.clear();
    m_strSelectTool.clear();
    m_strLibraryFolder.clear();
    m_userLocale = QLocale::system();
}

bool CPreferenceInfo::ScanLanguageLibraries()
{
    const QStringList names =
        QDir(GetLibraryFolder()).entryList({QStringLiteral("*.dll")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        std::uint16_t id = 0;
        if (ParseBundleName(name, id))
            m_LanguageList.append(id);
    }
    return true;
}

std::uint16_t CPreferenceInfo::GetDefaultLangID() const
{
    const std::uint16_t user = LangIDForLocale(m_userLocale);
    return m_LanguageList.contains(user) ? user : kEnglish;
}

bool CPreferenceInfo::Load()
{
    ScanLanguageLibraries();
    const CProfileSection section(SECTION_SETTINGS);
    Unit = section.GetInt(KEY_UNIT, Unit);
    SpeedUnit = section.GetInt(KEY_SPEED_UNIT, SpeedUnit);
    UseSavedSetting = section.GetInt(KEY_USE_SAVED_SETTING, UseSavedSetting);
    LangID = static_cast<std::uint16_t>(section.GetInt(KEY_LANG_ID, GetDefaultLangID()));
    m_strSelectDevice = section.GetString(KEY_SELECT_DEVICE, m_strSelectDevice);
    m_strSelectMaterial = section.GetString(KEY_SELECT_MATERIAL, m_strSelectMaterial);
    m_strSelectTool = section.GetString(KEY_SELECT_TOOL, m_strSelectTool);
    StockerNo = section.GetInt(KEY_STOCKER_NO, StockerNo);
    return true;
}

bool CPreferenceInfo::Save()
{
    CProfileSection section(SECTION_SETTINGS);
    section.WriteInt(KEY_UNIT, Unit);
    section.WriteInt(KEY_SPEED_UNIT, SpeedUnit);
    section.WriteInt(KEY_USE_SAVED_SETTING, UseSavedSetting);
    // A language without its bundle would end every later start; dropping it lets the next start
    // fall back to the default language.
    if (m_LanguageList.contains(LangID))
        section.WriteInt(KEY_LANG_ID, LangID);
    else
        section.Remove(KEY_LANG_ID);
    if (!m_strSelectDevice.isEmpty())
        section.WriteString(KEY_SELECT_DEVICE, m_strSelectDevice);
    if (!m_strSelectMaterial.isEmpty())
        section.WriteString(KEY_SELECT_MATERIAL, m_strSelectMaterial);
    if (!m_strSelectTool.isEmpty())
        section.WriteString(KEY_SELECT_TOOL, m_strSelectTool);
    section.WriteInt(KEY_STOCKER_NO, StockerNo);
    return section.Flush();
}

bool CPreferenceInfo::VerifySelectDevice(const QString& keyName, const QStringList& supportedDrivers, int count,
                                         bool* pAnyFound)
{
    const CPrinterList printers;
    QString found;
    if (!m_strSelectDevice.isEmpty()) {
        QString driver;
        if (printers.GetDriverName(m_strSelectDevice, driver))
            return true;
        const bool any = printers.FindPrinterByDriverPrefix(supportedDrivers, found, count);
        if (pAnyFound)
            *pAnyFound = any;
        return false;
    }
    if (!printers.FindPrinterByDriverPrefix(supportedDrivers, found, count))
        return false;
    CProfileSection section(SECTION_SETTINGS);
    section.WriteString(keyName, found);
    section.Flush();
    m_strSelectDevice = found;
    return true;
}
