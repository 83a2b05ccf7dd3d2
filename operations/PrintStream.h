#pragma once

#include <QString>

// Where the command text of one job goes: a print queue or a file. One stream lives for one job.
class CPrintStream
{
public:
    virtual ~CPrintStream() = default;

    // Opens the target; name is a file name or a print job's document name. A null QString means
    // that no name was given at all, which differs from an empty name.
    virtual bool Open(const QString& name);
    // False when the target did not take everything written (an unflushed file, a refused job).
    virtual bool Close();
    // Gives up a job that failed: nothing of it reaches the target, and a file it was to replace
    // stays as it was.
    virtual void Discard();
    virtual bool Write(const QString& str);
    virtual bool WriteBytes(const void* p, int n);
};
