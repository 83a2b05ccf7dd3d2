#include "operations/PrintToFile.h"

#include <QByteArray>

CPrintToFile::~CPrintToFile()
{
    Close();
}

bool CPrintToFile::Open(const QString& name)
{
    Close();
    m_bFailed = false;
    if (name.isEmpty())
        return false;
    m_file.setFileName(name);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool CPrintToFile::Close()
{
    if (!m_file.isOpen())
        return true;
    // Buffered bytes that cannot be flushed are as lost as a failed write.
    const bool flushed = m_file.flush();
    m_file.close();
    const bool ok = !m_bFailed && flushed && m_file.error() == QFileDevice::NoError;
    m_bFailed = false;
    return ok;
}

bool CPrintToFile::Write(const QString& str)
{
    // The 8-bit code page of this platform is UTF-8.
    const QByteArray bytes = str.toUtf8();
    return WriteBytes(bytes.constData(), static_cast<int>(bytes.size()));
}

bool CPrintToFile::WriteBytes(const void* p, int n)
{
    if (!m_file.isOpen() || n < 0)
        return false;
    QByteArray bytes(static_cast<const char*>(p), n);
    bytes.replace("\n", "\r\n");
    if (m_file.write(bytes) != bytes.size()) {
        m_bFailed = true;
        return false;
    }
    return true;
}
