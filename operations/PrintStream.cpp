/*
 * Supplies defaults that refuse to open or take bytes, while Discard ends in whichever Close the
 * derived class provides.
 */
#include "operations/PrintStream.h"

bool CPrintStream::Open(const QString&)
{
    return false;
}

bool CPrintStream::Close()
{
    return true;
}

void CPrintStream::Discard()
{
    Close();
}

bool CPrintStream::Write(const QString& str)
{
    return WriteBytes(str.utf16(), static_cast<int>(str.size()));
}

bool CPrintStream::WriteBytes(const void*, int)
{
    return false;
}
