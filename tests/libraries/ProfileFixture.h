#pragma once

#include "common/ResourceModule.h"
#include "tests/support/LanguageBundle.h"
#include "tests/support/RecordingMessageService.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <string>

// Readable texts in failure output.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Profile files in a temporary folder, the English bundle for message texts, and a recorder of
// every message shown.
class ProfileTest : public testing::Test
{
protected:
    QString Write(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    QByteArray ReadBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Loads content through load, which must refuse it with exactly one message, id with text.
    template <class Load>
    void ExpectRefused(const char* name, const QByteArray& content, Load load, int id,
                       const QString& text)
    {
        m_messages.messages.clear();
        EXPECT_FALSE(load(Write(QStringLiteral("profile.xml"), content))) << name;
        ASSERT_EQ(m_messages.messages.size(), 1u) << name;
        EXPECT_EQ(m_messages.messages[0].id, id) << name;
        EXPECT_EQ(m_messages.messages[0].text, text) << name;
    }

    // The text a reader shows for id with suffix.
    static QString Text(int id, const QString& suffix = QString())
    {
        return CResourceModule::LoadString(id) + suffix;
    }

    QTemporaryDir m_dir;
    CLanguageBundleGuard m_bundle{1033};
    CRecordingMessageService m_messages;
};

// text with the first occurrence of from replaced by to.
inline QByteArray Replaced(QByteArray text, const char* from, const char* to)
{
    const qsizetype at = text.indexOf(from);
    EXPECT_GE(at, 0) << from;
    return at < 0 ? text : text.replace(at, qsizetype(qstrlen(from)), to);
}

// Sets an environment variable for its lifetime.
class CEnvironmentGuard
{
public:
    CEnvironmentGuard(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~CEnvironmentGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Switches the process to a decimal-comma locale for its lifetime, when the system has one.
class CCommaLocale
{
public:
    CCommaLocale()
    {
        const char* old = std::setlocale(LC_ALL, nullptr);
        m_saved = old ? old : "C";
        active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~CCommaLocale() { std::setlocale(LC_ALL, m_saved.c_str()); }
    bool active;

private:
    std::string m_saved;
};
