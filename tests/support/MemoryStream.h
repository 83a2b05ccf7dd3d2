#pragma once

#include "operations/PrintStream.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The lines of a job text, without their line feeds.
inline QStringList JobLines(const QByteArray& job)
{
    QStringList lines = QString::fromUtf8(job).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A print stream that keeps what is written in memory; it can be told to fail from its k-th
// write on (counting from 1), as a full disk or a vanished queue would.
class CMemoryStream : public CPrintStream
{
public:
    explicit CMemoryStream(QByteArray* sink = nullptr, int failFromWrite = 0)
        : m_sink(sink ? sink : &m_own), m_failFrom(failFromWrite)
    {
    }

    bool Open(const QString&) override { return true; }
    bool Write(const QString& str) override
    {
        const QByteArray bytes = str.toUtf8();
        return WriteBytes(bytes.constData(), static_cast<int>(bytes.size()));
    }
    bool WriteBytes(const void* p, int n) override
    {
        ++writes;
        if (m_failFrom > 0 && writes >= m_failFrom)
            return false;
        m_sink->append(static_cast<const char*>(p), n);
        return true;
    }

    QStringList Lines() const { return JobLines(*m_sink); }

    int writes = 0;

private:
    QByteArray m_own;
    QByteArray* m_sink;
    int m_failFrom;
};
