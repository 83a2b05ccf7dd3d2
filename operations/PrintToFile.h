#pragma once

#include "operations/PrintStream.h"

#include <QFile>
#include <QSaveFile>

// A job written to a file the user named. Lines end with CR LF whatever the platform. A job for a
// plain file is written beside it and takes its place only when closed whole, so a job that fails
// never leaves an empty or partial file, nor loses the one it was to replace. A device or pipe is
// written to directly: it cannot be replaced.
class CPrintToFile : public CPrintStream
{
public:
    CPrintToFile() = default;
    ~CPrintToFile() override;

    // Starts a job that creates or replaces the file.
    bool Open(const QString& name) override;
    // Puts the whole job in place of the file; false, with a plain file left as it was, when not
    // every byte could be written.
    bool Close() override;
    void Discard() override;
    bool Write(const QString& str) override;
    // Every LF in the bytes is written as CR LF.
    bool WriteBytes(const void* p, int n) override;

    bool IsOpen() const { return m_pFile && m_pFile->isOpen(); }

private:
    QSaveFile m_replacing;
    QFile m_direct;
    QFileDevice* m_pFile = nullptr; // the one of the two in use
    bool m_bFailed = false;
};
