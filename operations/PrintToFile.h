#pragma once

#include "operations/PrintStream.h"

#include <QFile>

// A job written to a file the user named. Lines end with CR LF whatever the platform.
class CPrintToFile : public CPrintStream
{
public:
    CPrintToFile() = default;
    ~CPrintToFile() override;

    // Creates or replaces the file.
    bool Open(const QString& name) override;
    bool Close() override;
    bool Write(const QString& str) override;
    // Every LF in the bytes is written as CR LF.
    bool WriteBytes(const void* p, int n) override;

    bool IsOpen() const { return m_file.isOpen(); }

private:
    QFile m_file;
    bool m_bFailed = false;
};
