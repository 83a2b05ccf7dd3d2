#include "operations/PrintToFile.h"

#include <QByteArray>
#include <QFileInfo>

CPrintToFile::~CPrintToFile()
{
    Close();
}

bool CPrintToFile::Open(const QString& name)
{
    Close();
    m_bFailed = false;
    m_pFile = nullptr;
    if (name.isEmpty())
        return false;
    const QFileInfo target(name);
    if (target.exists() && !target.isFile()) {
        m_direct.setFileName(name);
        if (!m_direct.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        m_pFile = &m_direct;
        return true;
    }
    m_replacing.setFileName(name);
    // A file in a folder we may not add to is written in place.
    m_replacing.setDirectWriteFallback(true);
    if (!m_replacing.open(QIODevice::WriteOnly))
        return false;
    m_pFile = &m_replacing;
    return true;
}

bool CPrintToFile::Close()
{
    if (!IsOpen())
        return true;
    if (m_bFailed) {
        Discard();
        return false;
    }
    if (m_pFile == &m_replacing)
        return m_replacing.commit();
    // Buffered bytes that cannot be flushed are as lost as a failed write.
    const bool flushed = m_direct.flush();
    m_direct.close();
    return flushed && m_direct.error() == QFileDevice::NoError;
}

void CPrintToFile::Discard()
{
    if (IsOpen()) {
        if (m_pFile == &m_replacing) {
            m_replacing.cancelWriting();
            m_replacing.commit();
        } else {
            m_direct.close();
        }
    }
    m_bFailed = false;
}

bool CPrintToFile::Write(const QString& str)
{
    // The 8-bit code page of this platform is UTF-8.
    const QByteArray bytes = str.toUtf8();
    return WriteBytes(bytes.constData(), static_cast<int>(bytes.size()));
}

bool CPrintToFile::WriteBytes(const void* p, int n)
{
    if (!IsOpen() || n < 0)
        return false;
    QByteArray bytes(static_cast<const char*>(p), n);
    bytes.replace("\n", "\r\n");
    if (m_pFile->write(bytes) != bytes.size()) {
        m_bFailed = true;
        return false;
    }
    return true;
}
