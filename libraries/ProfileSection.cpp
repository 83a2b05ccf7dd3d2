/*
 * Reads and writes one group of an INI file through a QSettings that each object owns. The path is
 * chosen when the object is built, so SetStoreFile reaches only objects built after it. Written
 * values wait in QSettings until Flush, or until it syncs by itself, at the latest on destruction.
 */
#include "libraries/ProfileSection.h"

#include "common/Constants.h"

#include <QSettings>

namespace {

QString& StoreFileOverride()
{
    static QString path;
    return path;
}

} // namespace

QString CProfileSection::StoreFile()
{
    if (!StoreFileOverride().isEmpty())
        return StoreFileOverride();
    return QSettings(QSettings::IniFormat, QSettings::UserScope, COMPANY_NAME, QStringLiteral("Dravik")).fileName();
}

void CProfileSection::SetStoreFile(const QString& path)
{
    StoreFileOverride() = path;
}

CProfileSection::CProfileSection(const QString& section)
    : m_settings(std::make_unique<QSettings>(StoreFile(), QSettings::IniFormat))
{
    m_settings->beginGroup(section);
}

CProfileSection::~CProfileSection() = default;

int CProfileSection::GetInt(const QString& key, int nDefault) const
{
    // Text that is no whole number, such as 12abc, clears ok just as a missing key does.
    bool ok = false;
    const int value = m_settings->value(key).toInt(&ok);
    return ok ? value : nDefault;
}

QString CProfileSection::GetString(const QString& key, const QString& strDefault) const
{
    // A key stored with empty text is valid and gives that text, not the default.
    const QVariant value = m_settings->value(key);
    return value.isValid() ? value.toString() : strDefault;
}

void CProfileSection::WriteInt(const QString& key, int value)
{
    m_settings->setValue(key, value);
}

void CProfileSection::WriteString(const QString& key, const QString& value)
{
    m_settings->setValue(key, value);
}

void CProfileSection::Remove(const QString& key)
{
    m_settings->remove(key);
}

bool CProfileSection::Flush()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}
