#pragma once

#include <QString>

#include <memory>

class QSettings;

// One section of the user's settings store: an INI file in the user's configuration folder,
// "Mevorn Corporation/Dravik.ini". A missing or unreadable value reads as the default given.
class CProfileSection
{
public:
    explicit CProfileSection(const QString& section);
    ~CProfileSection();

    CProfileSection(const CProfileSection&) = delete;
    CProfileSection& operator=(const CProfileSection&) = delete;

    int GetInt(const QString& key, int nDefault) const;
    QString GetString(const QString& key, const QString& strDefault) const;
    void WriteInt(const QString& key, int value);
    void WriteString(const QString& key, const QString& value);
    void Remove(const QString& key);
    // Writes the values set or removed through this section onto the file as it is now: under the
    // store's lock file it reads the file again, so what another process wrote to other keys stays,
    // and replaces it whole. False when the store could not be written.
    bool Flush();

    // The settings file in use. Tests point it at a temporary file; an empty path restores the user's.
    static QString StoreFile();
    static void SetStoreFile(const QString& path);

private:
    std::unique_ptr<QSettings> m_settings;
};
