#include "operations/PrintStream.h"

bool CPrintStream::Open(const QString&)
{
    return false;
}

void CPrintStream::Close() {}

bool CPrintStream::Write(const QString& str)
{
    return WriteBytes(str.utf16(), static_cast<int>(str.size()));
}

bool CPrintStream::WriteBytes(const void*, int)
{
    return false;
}
