#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>

// The user's settings, one object per process. Read from the settings store once at start-up and
// written back once at exit; changes made during the run stay in memory until then. The exit writes
// only the settings this copy changed, onto the store as it is then: what another copy of the
// program changed meanwhile in the others stays.
class CPreferenceInfo
{
public:
    static CPreferenceInfo* GetInstance()
    {
        static CPreferenceInfo instance;
        return &instance;
    }

    virtual ~CPreferenceInfo() = default;

    bool Load();
    // Writes each setting that differs from what this copy last read from the store or wrote there;
    // false when the store could not be written.
    bool Save();
    bool ScanLanguageLibraries();
    std::uint16_t GetDefaultLangID() const;
    bool VerifySelectDevice(const QString& keyName, const QStringList& supportedDrivers, int count,
                            bool* pAnyFound);

    // The language id (as in the bundle names) of a locale's language; 0 for one without an id.
    static std::uint16_t LangIDForLocale(const QLocale& locale);
    // The locale of a language id, with the language's main region; false for an id without one.
    static bool LocaleForLangID(std::uint16_t langID, QLocale& locale);

    // Where the language bundles are looked for (the executable's folder unless set) and the user's
    // locale (the system's unless set); tests point them elsewhere.
    QString GetLibraryFolder() const;
    void SetLibraryFolder(const QString& folder) { m_strLibraryFolder = folder; }
    void SetUserLocale(const QLocale& locale) { m_userLocale = locale; }
    // Back to the state of a first construction: default fields, the real folder and locale.
    void Reset();

    QString GetSelectDevice() const { return m_strSelectDevice; }
    QString GetSelectMaterial() const { return m_strSelectMaterial; }
    QString GetSelectTool() const { return m_strSelectTool; }
    void SetSelectDevice(const QString& name) { m_strSelectDevice = name; }
    void SetSelectMaterial(const QString& name) { m_strSelectMaterial = name; }
    void SetSelectTool(const QString& name) { m_strSelectTool = name; }

    std::uint16_t LangID = 0;
    int Unit = 0;            // 0 millimetres, 1 inches
    int SpeedUnit = 0;       // 0 mm/min, 1 mm/s
    int UseSavedSetting = 0; // saved cutting conditions take precedence
    QList<std::uint16_t> m_LanguageList;
    int StockerNo = 0;

private:
    CPreferenceInfo() = default;

    // The stored settings, as this copy last read or wrote them.
    struct SStored
    {
        std::uint16_t LangID = 0;
        int Unit = 0;
        int SpeedUnit = 0;
        int UseSavedSetting = 0;
        QString SelectDevice;
        QString SelectMaterial;
        QString SelectTool;
        int StockerNo = 0;
    };
    SStored Current() const;

    SStored m_stored;

    QString m_strSelectDevice;
    QString m_strSelectMaterial;
    QString m_strSelectTool;
    QString m_strLibraryFolder;
    QLocale m_userLocale = QLocale::system();
};
