/*
 * Holds the user's settings between one load and one save, and finds the language bundles they may
 * refer to. Load scans the bundles, reads the store and then keeps a snapshot of the fields in
 * m_stored. Save compares the fields with that snapshot, writes the differences and moves the
 * snapshot on once the store has taken them. VerifySelectDevice checks the chosen machine against
 * the installed printers and, when none is chosen, picks one and stores it at once.
 */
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
    // "1033.dll" gives 1033 and "9x.dll" gives 9, while "10331.dll" is refused for its length.
    // With four characters at most the number cannot exceed 9999, so the cast to 16 bits loses
    // nothing.
    static const QLatin1String ext(".dll");
    if (!fileName.endsWith(ext) || fileName.size() > 4 + ext.size())
        return false;
    qsizetype digits = 0;
    // isDigit also accepts the decimal digits of other scripts, so the limit of 128 narrows it to
    // 0-9.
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
    // Only the language is compared, so a German locale of Austria also gets 1031. The way back
    // through LocaleForLangID then yields Germany, the main region.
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
    // On Linux this link points to the running executable, so the folder found does not depend on
    // the working directory.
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
    // The snapshot goes back to its defaults together with the fields; if it stayed, the next Save
    // would take the reset values for changes made by the user.
    m_stored = SStored();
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
    // English is the answer whether or not its own bundle was found.
    return m_LanguageList.contains(user) ? user : kEnglish;
}

bool CPreferenceInfo::Load()
{
    // The scan has to come first: GetDefaultLangID, used below as the fallback for the language,
    // looks in the list it fills.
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
    // Taken after the last field is read, so a Save with nothing changed in between finds no
    // setting to write. Fallback values are part of the snapshot too, and are not written out just
    // because the store lacked them.
    m_stored = Current();
    return true;
}

CPreferenceInfo::SStored CPreferenceInfo::Current() const
{
    // The values must stand in the order SStored declares its members. Several are plain integers,
    // so two swapped ones would still compile and Save would compare the wrong pairs.
    return {LangID, Unit, SpeedUnit, UseSavedSetting, m_strSelectDevice, m_strSelectMaterial, m_strSelectTool, StockerNo};
}

bool CPreferenceInfo::Save()
{
    // Only what this copy changed: another copy may have changed the rest since this one read it,
    // and the store puts these writes onto the file as it is now.
    SStored written = m_stored;
    CProfileSection section(SECTION_SETTINGS);
    const auto writeInt = [&section](const QString& key, int value, int& stored) {
        if (value == stored)
            return;
        section.WriteInt(key, value);
        stored = value;
    };
    // An empty name leaves the stored one as it is.
    const auto writeString = [&section](const QString& key, const QString& value, QString& stored) {
        if (value.isEmpty() || value == stored)
            return;
        section.WriteString(key, value);
        stored = value;
    };
    writeInt(KEY_UNIT, Unit, written.Unit);
    writeInt(KEY_SPEED_UNIT, SpeedUnit, written.SpeedUnit);
    writeInt(KEY_USE_SAVED_SETTING, UseSavedSetting, written.UseSavedSetting);
    // A language is written only when its bundle was found by the scan.
    if (m_LanguageList.contains(LangID)) {
        if (LangID != written.LangID) {
            section.WriteInt(KEY_LANG_ID, LangID);
            written.LangID = LangID;
        }
    } else {
        // A language without its bundle would end every later start: while the store still holds
        // it, it goes, and the next start falls back to the default language.
        const QString stored = section.GetString(KEY_LANG_ID, QString());
        // The store's present value is compared, not the snapshot: if LangID is 1041 without a
        // bundle but another copy has since stored 1031, the 1031 stays.
        if (!stored.isNull() && static_cast<std::uint16_t>(stored.toInt()) == LangID)
            section.Remove(KEY_LANG_ID);
    }
    writeString(KEY_SELECT_DEVICE, m_strSelectDevice, written.SelectDevice);
    writeString(KEY_SELECT_MATERIAL, m_strSelectMaterial, written.SelectMaterial);
    writeString(KEY_SELECT_TOOL, m_strSelectTool, written.SelectTool);
    writeInt(KEY_STOCKER_NO, StockerNo, written.StockerNo);
    // Until the flush succeeds the new values are noted only in the local copy. After a failure
    // m_stored is unchanged, so the next Save finds the same differences and tries them again.
    if (!section.Flush())
        return false;
    m_stored = written;
    return true;
}

// True means a usable machine is selected: the one already named is installed, or none was named
// and a supported one was found. When the named one is missing the selection is kept and the
// result is false, with *pAnyFound telling whether a supported printer exists. On the other paths
// *pAnyFound is not written, so the caller must set it beforehand.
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
    // Written now, so the exit leaves it as it is unless the user chooses another machine.
    if (section.Flush() && keyName == KEY_SELECT_DEVICE)
        m_stored.SelectDevice = found;
    // Set even when the flush failed: m_stored then still holds the old name, so the later Save
    // sees a difference and writes this one.
    m_strSelectDevice = found;
    return true;
}
